/*
 * Answers a TV's request for one subtitle file. The two names in the request are only compared:
 * the first picks a video from the record, the second picks an entry from that video's subtitles,
 * and the path opened is the one that entry holds. An unknown video, an unlisted file name and a
 * file that fails to open all end in the same 404.
 */
#include "DlnaMedia.h"
#include "FileAnswer.h"
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "RegularFile.h"
#include "SubtitleFiles.h"
#include "TvAnswer.h"

#include <algorithm>

namespace corvanto::httpserver {

// "/dlna/subtitle/<video name>/<file name>": a subtitle file of that video, as the media
// server lists it, with its type.
httplib::Server::Handler KestiHttpServerInner::prepareForTvSubtitleInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    // True means the 406 answer is already set, so nothing may be added to it.
    if (refuseTimeSeek(req, res)) return;
    const auto [videoName, fileName] = subtitleRequest(req.path);
    const auto record = videoListInfo();
    const auto videoPath = findItemPath(record.get(), &MediaItem::videopath, &MediaItem::videopathreal, "/" + videoName, MatchOrder::First);
    const auto subtitles = videoPath ? subtitlesOfVideo(record.get(), supportSubtitlefileFormats().get(), *videoPath)
                                     : std::vector<SubtitleFile>{};
    const auto subtitle = std::find_if(subtitles.begin(), subtitles.end(),
                                       [&](const SubtitleFile& entry) { return entry.name == fileName; });
    auto file = subtitle != subtitles.end() ? RegularFile::open(subtitle->path) : std::nullopt;
    if (!file) {
      res.status = 404;
      return;
    }
    // Set only once the file is open, so a 404 goes out without them.
    addTvHeaders(req, res, TransferMode::Interactive, "*");
    answerWithFile(req, res, std::move(*file), subtitleMimeType(fileName));
  };
}

}  // namespace corvanto::httpserver
