/*
 * Turns the script's loaded JSON into typed records and answers the lookups that request handlers
 * make on them. mediaRecordOf runs over the whole tree and copies out the keys the answers need,
 * replacing unusable values by "" or null so later code needs no type checks. A handler then cuts
 * names out of the request path and passes them to findItemPath, which yields an absolute path or
 * nothing. Nothing here keeps state, so worker threads can share one const record.
 */
#include "MediaItems.h"

#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

namespace corvanto::httpserver {

std::string requestName(std::string_view requestPath) {
  const auto slash = requestPath.rfind('/');
  return std::string(slash == std::string_view::npos ? requestPath : requestPath.substr(slash + 1));
}

// Cuts twice from the right: "/subtitle/3.mp4/3.srt" gives "3.srt", then "3.mp4" from the rest.
// With no slash the video name stays empty, which findItemPath refuses.
SubtitleRequest subtitleRequest(std::string_view requestPath) {
  const auto lastSlash = requestPath.rfind('/');
  if (lastSlash == std::string_view::npos) return {{}, std::string(requestPath)};
  return {requestName(requestPath.substr(0, lastSlash)), std::string(requestPath.substr(lastSlash + 1))};
}

namespace {

std::string stringOf(const foundation::Value& object, const char* key) {
  const auto value = object.find(key);
  return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// Keeps the JSON value itself, so an integer or a fraction stays as loaded; a number written as a
// string reads as null.
foundation::Value numberOf(const foundation::Value& object, const char* key) {
  const auto value = object.find(key);
  return value != object.end() && value->is_number() ? *value : foundation::Value(nullptr);
}

}  // namespace

MediaRecord mediaRecordOf(const foundation::Value& videoListInfo) {
  MediaRecord record;
  if (!videoListInfo.is_object()) return record;
  record.name = stringOf(videoListInfo, "name");
  const auto items = videoListInfo.find("items");
  if (items == videoListInfo.end() || !items->is_array()) return record;
  record.items.reserve(items->size());
  for (const foundation::Value& item : *items) {
    if (!item.is_object()) continue;
    // The initialisers go by position and must follow the field order of MediaItem; two swapped
    // strings would still compile.
    record.items.push_back({stringOf(item, "videopath"), stringOf(item, "videopathreal"), stringOf(item, "posterpath"),
                            stringOf(item, "posterpathreal"), stringOf(item, "title"), numberOf(item, "id"),
                            numberOf(item, "duration"), numberOf(item, "size"), numberOf(item, "added"),
                            numberOf(item, "width"), numberOf(item, "height")});
  }
  return record;
}

std::optional<std::string> findItemPath(const MediaRecord* record, std::string MediaItem::*nameKey,
                                        std::string MediaItem::*realPathKey, std::string_view name, MatchOrder order) {
  if (!record || name.empty()) return std::nullopt;
  const MediaItem* match = nullptr;
  for (const MediaItem& item : record->items) {
    if (!foundation::hasSuffix(item.*nameKey, name)) continue;
    // If items 0 and 2 both match, First stops at 0, while Last goes on and ends with 2.
    match = &item;
    if (order == MatchOrder::First) break;
  }
  if (!match) return std::nullopt;
  // JSON carries only UTF-8: the scanner writes any other path as its file URL.
  std::string path = foundation::filePathOf(match->*realPathKey);
  // The chosen item alone decides: when its real path is not absolute, no other match is tried.
  if (!path.starts_with('/')) return std::nullopt;
  return path;
}

std::size_t admittingSubtitleFormats(const foundation::Value* formats, std::string_view fileName) {
  if (!formats || !formats->is_array()) return 0;
  const std::string extension = foundation::pathExtension(fileName);
  std::size_t count = 0;
  for (const foundation::Value& format : *formats) {
    // Repeated formats count each time; the subtitle file handler only asks whether the count is
    // above zero.
    if (format.is_string() && foundation::hasSuffix(format.get_ref<const std::string&>(), extension)) ++count;
  }
  return count;
}

}  // namespace corvanto::httpserver
