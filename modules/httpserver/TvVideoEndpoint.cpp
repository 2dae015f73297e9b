#include "DlnaMedia.h"
#include "FileAnswer.h"
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "RegularFile.h"
#include "SubtitleFiles.h"
#include "TvAnswer.h"

#include "platform/foundation/Url.h"

namespace corvanto::httpserver {

// "/dlna/video/<name>": the video of the item listed by exactly that name, in plain HTTP for
// media players: 200 with the whole file, 206 for one range, 416. A Samsung set asking for
// captions hears of the video's first subtitle file.
httplib::Server::Handler KestiHttpServerInner::prepareForTvVideoInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    if (refuseTimeSeek(req, res)) return;
    const auto record = videoListInfo();
    const std::string name = requestName(req.path);
    const auto videoPath = findItemPath(record.get(), &MediaItem::videopath, &MediaItem::videopathreal, "/" + name, MatchOrder::First);
    auto file = videoPath ? RegularFile::open(*videoPath) : std::nullopt;
    if (!file) {
      res.status = 404;
      return;
    }
    addTvHeaders(req, res, TransferMode::Streaming, kVideoFeatures);
    if (req.get_header_value("getCaptionInfo.sec") == "1") {
      const auto subtitles = subtitlesOfVideo(record.get(), supportSubtitlefileFormats().get(), *videoPath);
      if (!subtitles.empty()) {
        res.set_header("CaptionInfo.sec", baseUrlOf(req) + std::string(kTvSubtitleRoute) +
                                              foundation::percentEncodedSegment(name) + "/" +
                                              foundation::percentEncodedSegment(subtitles.front().name));
      }
    }
    answerWithFile(req, res, std::move(*file), videoMimeType(name));
  };
}

}  // namespace corvanto::httpserver
