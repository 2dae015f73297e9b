#include "KestiHttpServerInner.h"
#include "ListedName.h"
#include "MediaItems.h"
#include "RegularFile.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

namespace corvanto::httpserver {

// "/subtitle_list/<name>": the subtitle files in the folder of the last item whose "videopath"
// ends with the name; a file stands once for every format that admits it. A link that leads
// out of the folder, or to anything but a regular file, is no subtitle file of the folder.
// Names that are not UTF-8 are listed in a form that comes back as the name in a request path.
httplib::Server::Handler KestiHttpServerInner::prepareForFetchSubTitleListInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    const auto record = videoListInfo();
    const auto videoPath =
        findItemPath(record.get(), &MediaItem::videopath, &MediaItem::videopathreal, requestName(req.path), MatchOrder::Last);
    const std::string folder = videoPath ? foundation::stringByDeletingLastPathComponent(*videoPath) : "";
    const auto entries = folder.empty() ? std::nullopt : foundation::FileManager::contentsOfDirectoryAtPath(folder);
    if (!entries) {
      res.status = 404;
      return;
    }

    const auto formats = supportSubtitlefileFormats();
    foundation::Value subtitles = foundation::Value::array();
    for (const auto& entry : *entries) {
      if (entry.isDirectory) continue;
      std::size_t admitted = admittingSubtitleFormats(formats.get(), entry.name);
      if (admitted == 0 || !regularFileInFolder(folder, entry.name)) continue;
      const std::string name = listedName(entry.name);
      for (; admitted > 0; --admitted) subtitles.push_back(name);
    }
    res.set_content(foundation::prettyPrintedJson(subtitles), "application/json;charset=UTF-8");
  };
}

}  // namespace corvanto::httpserver
