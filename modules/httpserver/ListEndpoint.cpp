#include "KestiHttpServerInner.h"

namespace corvanto::httpserver {

// "/list": the video list info record exactly as the script loaded it.
void KestiHttpServerInner::prepareForFetchListInterface() {
  registerRoute(0, [this](const httplib::Request&, httplib::Response& res) {
    const auto record = videoListInfo();
    if (!record) {
      res.status = 501;
      return;
    }
    res.set_content(foundation::prettyPrintedJson(*record), "application/json;charset=UTF-8");
  });
}

}  // namespace corvanto::httpserver
