/*
 * Serves one subtitle file from the folder of the requested video. The video name leads to a path
 * in the loaded record, that path to a folder, and the folder with the file name to a file on
 * disk. A failure at any step leaves an empty optional that falls through to the single 404.
 */
#include "FileAnswer.h"
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "RegularFile.h"

#include "platform/foundation/Path.h"

#include <cstdio>

namespace corvanto::httpserver {

// "/subtitle/<video name>/<file name>": a file the subtitle list of that video would list,
// and nothing else from the video's folder.
httplib::Server::Handler KestiHttpServerInner::prepareForFetchSubTitleFileInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    const auto [videoName, fileName] = subtitleRequest(req.path);

    const auto record = videoListInfo();
    const auto videoPath = findItemPath(record.get(), &MediaItem::videopath, &MediaItem::videopathreal, videoName, MatchOrder::Last);
    const std::string folder = videoPath ? foundation::stringByDeletingLastPathComponent(*videoPath) : "";
    const auto formats = supportSubtitlefileFormats();
    // The format check comes first, so a name of another type never reaches the disk.
    const auto subtitlePath = !folder.empty() && admittingSubtitleFormats(formats.get(), fileName) > 0
                                  ? regularFileInFolder(folder, fileName)
                                  : std::nullopt;
    // Opens the resolved path, as open() refuses a link in the last component.
    auto subtitle = subtitlePath ? RegularFile::open(*subtitlePath) : std::nullopt;
    if (!subtitle) {
      res.status = 404;
      return;
    }
    answerWithFile(req, res, std::move(*subtitle), "application/octet-stream");

    const std::string line = "Finished /poster fileId:" + videoName + "\n";
    // Written in one call, so lines from several workers do not mix.
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  };
}

}  // namespace corvanto::httpserver
