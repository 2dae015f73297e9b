/*
 * Turns the loaded record into the JSON text and entity tag the page endpoint answers with, and
 * into the table the WebVTT endpoint looks files up in. A first pass picks the items that have
 * both a request name and an absolute path, the subtitle index is then built over all of them, and
 * a second pass writes the page's items. Real paths go only into the table, not into the JSON.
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

struct Video {
  // Points into the record, so the record must stay alive and unchanged until the second pass is
  // done.
  const Value* item;
  std::string name;
  std::string path;
};

std::string stringOf(const Value& item, const char* key) {
  const auto value = item.find(key);
  return value != item.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// Gives null rather than leaving the value out, so every item of the page has the same keys.
Value numberOf(const Value& item, const char* key) {
  const auto value = item.find(key);
  return value != item.end() && value->is_number() ? *value : Value(nullptr);
}

}  // namespace

std::shared_ptr<const PageLibrary> makePageLibrary(const Value* record, const Value* formats) {
  std::vector<Video> videos;
  // Without an object record this is a default iterator; the condition below tests the record
  // first, so that iterator is never compared.
  const auto items = record && record->is_object() ? record->find("items") : Value::const_iterator();
  if (record && record->is_object() && items != record->end() && items->is_array()) {
    for (const Value& item : *items) {
      if (!item.is_object()) continue;
      const std::string name = requestName(stringOf(item, "videopath"));
      std::string path = foundation::filePathOf(stringOf(item, "videopathreal"));
      if (name.empty() || !path.starts_with('/')) continue;
      videos.push_back({&item, name, std::move(path)});
    }
  }
  // The index needs every path at once, because which subtitles a video gets depends on how many
  // videos share its folder.
  std::vector<std::string> paths;
  for (const Video& video : videos) paths.push_back(video.path);
  const SubtitleIndex subtitleIndex(paths, formats);

  auto library = std::make_shared<PageLibrary>();
  Value pageItems = Value::array();
  for (const Video& video : videos) {
    const Value& item = *video.item;
    const std::string encodedName = foundation::percentEncodedSegment(video.name);
    Value subtitles = Value::array();
    for (const auto& subtitle : subtitleIndex.of(video.path)) {
      const std::string encodedFile = foundation::percentEncodedSegment(subtitle.name);
      Value entry{{"name", foundation::displayName(subtitle.name)},
                  {"file", "/subtitle/" + encodedName + "/" + encodedFile}};
      if (browserSubtitleOf(subtitle.name)) {
        entry["vtt"] = "/web/vtt/" + encodedName + "/" + encodedFile;
        // The key is the name before percent-encoding. Items of the same name add to one list, and
        // the WebVTT endpoint takes the first file in it whose name matches.
        library->webVttSources[video.name].push_back(subtitle);
      }
      subtitles.push_back(std::move(entry));
    }
    const std::string title = stringOf(item, "title");
    const std::string poster = stringOf(item, "posterpath");
    pageItems.push_back({
        {"id", numberOf(item, "id")},
        {"title", title.empty() ? foundation::displayName(video.name) : title},
        {"duration", numberOf(item, "duration")},
        {"size", numberOf(item, "size")},
        {"added", numberOf(item, "added")},
        {"width", numberOf(item, "width")},
        {"height", numberOf(item, "height")},
        {"type", foundation::lowercasedASCII(foundation::pathExtension(video.name))},
        {"thumbnail", poster.empty() || stringOf(item, "posterpathreal").empty() ? Value(nullptr) : Value(poster)},
        {"media", "/video/" + encodedName},
        {"subtitles", std::move(subtitles)},
    });
  }
  const std::string name = record && record->is_object() ? stringOf(*record, "name") : std::string();
  const Value page{{"name", name.empty() ? "Corvanto" : name}, {"items", std::move(pageItems)}};
  // File names may hold bytes that are not UTF-8; with the replace handler dump substitutes them,
  // where the default would throw. The tag is made from the finished text, so it has to come after
  // this.
  library->json = page.dump(-1, ' ', false, Value::error_handler_t::replace);
  library->etag = entityTag(library->json);
  return library;
}

}  // namespace corvanto::httpserver
