#include "PageLibrary.h"

#include "MediaItems.h"
#include "PageAnswer.h"
#include "RegularFile.h"
#include "WebVtt.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"
#include "platform/foundation/Url.h"

#include <algorithm>
#include <map>

namespace corvanto::httpserver {

namespace {

using foundation::Value;

struct Video {
  const Value* item;
  std::string name;
  std::string path;
  std::string folder;
};

std::string stringOf(const Value& item, const char* key) {
  const auto value = item.find(key);
  return value != item.end() && value->is_string() ? value->get<std::string>() : std::string();
}

Value numberOf(const Value& item, const char* key) {
  const auto value = item.find(key);
  return value != item.end() && value->is_number() ? *value : Value(nullptr);
}

bool belongsTo(const std::string& subtitleName, const std::string& videoPath) {
  const std::string videoFile = foundation::lastPathComponent(videoPath);
  const std::string stem = videoFile.substr(0, videoFile.rfind('.'));
  return subtitleName.size() > stem.size() && subtitleName.starts_with(stem) && subtitleName[stem.size()] == '.';
}

// The subtitle files of each folder, by folder.
std::map<std::string, std::vector<PageLibrary::Subtitle>> subtitlesByFolder(const std::vector<Video>& videos,
                                                                          const Value* formats) {
  std::map<std::string, std::vector<PageLibrary::Subtitle>> folders;
  for (const Video& video : videos) {
    const std::string& folder = video.folder;
    if (folders.contains(folder)) continue;
    auto& subtitles = folders[folder];
    for (const auto& entry : foundation::FileManager::contentsOfDirectoryAtPath(folder).value_or(
             std::vector<foundation::FileManager::Entry>{})) {
      if (entry.isDirectory || admittingSubtitleFormats(formats, entry.name) == 0) continue;
      if (auto path = regularFileInFolder(folder, entry.name)) subtitles.push_back({entry.name, std::move(*path)});
    }
    std::sort(subtitles.begin(), subtitles.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
  }
  return folders;
}

}  // namespace

std::shared_ptr<const PageLibrary> makePageLibrary(const Value* record, const Value* formats) {
  std::vector<Video> videos;
  const auto items = record && record->is_object() ? record->find("items") : Value::const_iterator();
  if (record && record->is_object() && items != record->end() && items->is_array()) {
    for (const Value& item : *items) {
      if (!item.is_object()) continue;
      const std::string name = requestName(stringOf(item, "videopath"));
      std::string path = foundation::filePathOf(stringOf(item, "videopathreal"));
      if (name.empty() || !path.starts_with('/')) continue;
      std::string folder = foundation::stringByDeletingLastPathComponent(path);
      videos.push_back({&item, name, std::move(path), std::move(folder)});
    }
  }
  const auto folders = subtitlesByFolder(videos, formats);
  std::map<std::string, std::size_t> videosPerFolder;
  for (const Video& video : videos) ++videosPerFolder[video.folder];

  auto library = std::make_shared<PageLibrary>();
  Value pageItems = Value::array();
  for (const Video& video : videos) {
    const Value& item = *video.item;
    const std::string& folder = video.folder;
    const std::string encodedName = foundation::percentEncodedSegment(video.name);
    Value subtitles = Value::array();
    for (const auto& subtitle : folders.at(folder)) {
      if (videosPerFolder[folder] > 1 && !belongsTo(subtitle.name, video.path)) continue;
      const std::string encodedFile = foundation::percentEncodedSegment(subtitle.name);
      Value entry{{"name", foundation::displayName(subtitle.name)},
                  {"file", "/subtitle/" + encodedName + "/" + encodedFile}};
      if (browserSubtitleOf(subtitle.name)) {
        entry["vtt"] = "/web/vtt/" + encodedName + "/" + encodedFile;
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
  library->json = page.dump(-1, ' ', false, Value::error_handler_t::replace);
  library->etag = entityTag(library->json);
  return library;
}

}  // namespace corvanto::httpserver
