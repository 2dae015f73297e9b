/*
 * Answers page requests from the files held in memory, without touching the disk; a name that is
 * not among them gets 404.
 */
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "PageAnswer.h"

namespace corvanto::httpserver {

// "/" and "/web/<name>": the web page's files.
httplib::Server::Handler KestiHttpServerInner::prepareForPageFileInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    // The page files are const after construction, so worker threads read them without a lock and
    // the pointer stays valid.
    const PageFile* file = pageFiles_.find(req.path == "/" ? "index.html" : requestName(req.path));
    if (!file) {
      res.status = 404;
      return;
    }
    answerRevalidated(req, res, file->body, file->contentType, file->etag);
  };
}

}  // namespace corvanto::httpserver
