#include "DlnaMedia.h"
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "TvAnswer.h"

namespace corvanto::httpserver {

// "/dlna/thumbnail/<name>": the small JPEG of the item whose poster is listed by exactly that
// name. Made in memory, so it is answered whole; a range of it is not asked for by TVs.
httplib::Server::Handler KestiHttpServerInner::prepareForTvThumbnailInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    if (refuseTimeSeek(req, res)) return;
    const auto record = videoListInfo();
    const auto posterPath =
        findItemPath(record.get(), &MediaItem::posterpath, &MediaItem::posterpathreal, std::string("/").append(requestName(req.path)),
                     MatchOrder::First);
    const auto jpeg = posterPath ? tvThumbnails_.thumbnailOf(*posterPath) : nullptr;
    if (!jpeg) {
      res.status = 404;
      return;
    }
    addTvHeaders(req, res, TransferMode::Interactive, kThumbnailFeatures);
    res.set_content(*jpeg, "image/jpeg");
  };
}

}  // namespace corvanto::httpserver
