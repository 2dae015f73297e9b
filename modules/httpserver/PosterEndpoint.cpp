#include "FileAnswer.h"
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "RegularFile.h"

namespace corvanto::httpserver {

// "/post/<name>": the poster file of the first item whose "posterpath" ends with the name.
httplib::Server::Handler KestiHttpServerInner::prepareForFetchPostInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    const auto record = videoListInfo();
    const auto posterPath =
        findItemPath(record.get(), &MediaItem::posterpath, &MediaItem::posterpathreal, requestName(req.path), MatchOrder::First);
    auto poster = posterPath ? RegularFile::open(*posterPath) : std::nullopt;
    if (!poster) {
      res.status = 404;
      return;
    }
    answerWithFile(req, res, std::move(*poster), "image/jpeg");
  };
}

}  // namespace corvanto::httpserver
