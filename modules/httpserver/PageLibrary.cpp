/*
 * Builds the JSON text the web page loads, together with the table of subtitle files that may be
 * served to it as WebVTT. Usable videos are gathered first, since the subtitle index is made from
 * all their paths at once; a second pass then writes one JSON entry per video. PageLibraryOnce
 * puts this work off until the first request and shares the one result among threads.
 */
#include "PageLibrary.h"

#include "MediaItems.h"
#include "PageAnswer.h"
#include "WebVtt.h"

#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"
#include "platform/foundation/Url.h"

#include <vector>

namespace corvanto::httpserver {

namespace {

using foundation::Value;

// `item` points into the record's vector, so the record must outlive the list.
struct Video {
  const MediaItem* item;
  std::string name;
  std::string path;
};

}  // namespace

std::shared_ptr<const PageLibrary> makePageLibrary(const MediaRecord* record, const Value* formats) {
  std::vector<Video> videos;
  if (record) {
    for (const MediaItem& item : record->items) {
      const std::string name = requestName(item.videopath);
      std::string path = foundation::filePathOf(item.videopathreal);
      // An item without a name or an absolute path is left out of the page entirely.
      if (name.empty() || !path.starts_with('/')) continue;
      videos.push_back({&item, name, std::move(path)});
    }
  }
  std::vector<std::string> paths;
  for (const Video& video : videos) paths.push_back(video.path);
  const SubtitleIndex subtitleIndex(paths, formats);

  auto library = std::make_shared<PageLibrary>();
  Value pageItems = Value::array();
  for (const Video& video : videos) {
    const MediaItem& item = *video.item;
    const std::string encodedName = foundation::percentEncodedSegment(video.name);
    Value subtitles = Value::array();
    for (const auto& subtitle : subtitleIndex.of(video.path)) {
      const std::string encodedFile = foundation::percentEncodedSegment(subtitle.name);
      // "name" is only for display; the URL is built from the file's own name. "3.srt" of "3.mp4"
      // gets "/subtitle/3.mp4/3.srt".
      Value entry{{"name", foundation::displayName(subtitle.name)},
                  {"file", "/subtitle/" + encodedName + "/" + encodedFile}};
      if (browserSubtitleOf(subtitle.name)) {
        entry["vtt"] = "/web/vtt/" + encodedName + "/" + encodedFile;
        // Keyed by the unencoded name, because the WebVTT route looks it up with names taken from
        // the decoded path. Filling it beside "vtt" keeps the offered URLs and the readable files
        // the same.
        library->webVttSources[video.name].push_back(subtitle);
      }
      subtitles.push_back(std::move(entry));
    }
    pageItems.push_back({
        {"id", item.id},
        {"title", item.title.empty() ? foundation::displayName(video.name) : item.title},
        {"duration", item.duration},
        {"size", item.size},
        {"added", item.added},
        {"width", item.width},
        {"height", item.height},
        {"type", foundation::lowercasedASCII(foundation::pathExtension(video.name))},
        {"thumbnail", item.posterpath.empty() || item.posterpathreal.empty() ? Value(nullptr) : Value(item.posterpath)},
        {"media", "/video/" + encodedName},
        {"subtitles", std::move(subtitles)},
    });
  }
  const std::string name = record ? record->name : std::string();
  const Value page{{"name", name.empty() ? "Corvanto" : name}, {"items", std::move(pageItems)}};
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw
  // and lose the whole page for one bad title.
  library->json = page.dump(-1, ' ', false, Value::error_handler_t::replace);
  library->etag = entityTag(library->json);
  return library;
}

PageLibraryOnce::PageLibraryOnce(std::shared_ptr<const MediaRecord> record, std::shared_ptr<const Value> formats)
    : record_(std::move(record)), formats_(std::move(formats)) {}

std::shared_ptr<const PageLibrary> PageLibraryOnce::get() const {
  // If making the library throws, the flag stays unset and the records are still held, so the next
  // call tries again. Once it succeeds, the inputs are released and only the result stays in
  // memory.
  std::call_once(made_, [this] {
    library_ = makePageLibrary(record_.get(), formats_.get());
    record_.reset();
    formats_.reset();
  });
  return library_;
}

}  // namespace corvanto::httpserver
