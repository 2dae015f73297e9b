#include "KestiHttpServerInner.h"
#include "PageAnswer.h"

namespace corvanto::httpserver {

// "/web/library.json": the library as the web page reads it.
httplib::Server::Handler KestiHttpServerInner::prepareForPageLibraryInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    const auto library = pageLibrary();
    if (!library) {
      res.status = 503;
      return;
    }
    answerRevalidated(req, res, library->json, "application/json; charset=utf-8", library->etag);
  };
}

}  // namespace corvanto::httpserver
