#include "KestiHttpServerInner.h"

namespace corvanto::httpserver {

// "/list": the video list info record exactly as the script loaded it, as JSON text made once
// when it was loaded.
httplib::Server::Handler KestiHttpServerInner::prepareForFetchListInterface() {
  return [this](const httplib::Request&, httplib::Response& res) {
    const auto list = videoList_.load();
    if (!list) {
      res.status = 501;
      return;
    }
    res.set_content(list->json, "application/json;charset=UTF-8");
  };
}

}  // namespace corvanto::httpserver
