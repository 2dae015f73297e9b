/*
 * Takes names out of request paths and matches them against the records the script loaded. The
 * record lookups accept a null or wrongly shaped record and treat it as holding no match, so
 * callers can pass whatever is loaded. Names are compared by suffix, not for equality.
 */
#include "MediaItems.h"

#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

namespace corvanto::httpserver {

std::string requestName(std::string_view requestPath) {
  const auto slash = requestPath.rfind('/');
  return std::string(slash == std::string_view::npos ? requestPath : requestPath.substr(slash + 1));
}

// For "/s/movie/en.srt" the part before the last slash is "/s/movie", whose own last name is
// "movie", and the file name is "en.srt". A path without a slash gives an empty video name.
SubtitleRequest subtitleRequest(std::string_view requestPath) {
  const auto lastSlash = requestPath.rfind('/');
  if (lastSlash == std::string_view::npos) return {{}, std::string(requestPath)};
  return {requestName(requestPath.substr(0, lastSlash)), std::string(requestPath.substr(lastSlash + 1))};
}

std::optional<std::string> findItemPath(const foundation::Value* videoListInfo, std::string_view nameKey,
                                        std::string_view realPathKey, std::string_view name, MatchOrder order) {
  if (!videoListInfo || !videoListInfo->is_object()) return std::nullopt;
  const auto items = videoListInfo->find("items");
  if (items == videoListInfo->end() || !items->is_array()) return std::nullopt;

  const foundation::Value* match = nullptr;
  for (const foundation::Value& item : *items) {
    if (!item.is_object()) continue;
    const auto itemName = item.find(nameKey);
    if (itemName == item.end() || !itemName->is_string()) continue;
    if (!foundation::hasSuffix(itemName->get_ref<const std::string&>(), name)) continue;
    // Last keeps overwriting the match until the items run out. The choice falls before the real
    // path is looked at, so a chosen item without a usable path gives an absent result, not the
    // next match.
    match = &item;
    if (order == MatchOrder::First) break;
  }
  if (!match) return std::nullopt;
  const auto realPath = match->find(realPathKey);
  if (realPath == match->end() || !realPath->is_string()) return std::nullopt;
  // JSON carries only UTF-8: the scanner writes any other path as its file URL.
  std::string path = foundation::filePathOf(realPath->get_ref<const std::string&>());
  // Only an absolute path is handed on; a relative one would depend on the process's working
  // directory.
  if (!path.starts_with('/')) return std::nullopt;
  return path;
}

std::size_t admittingSubtitleFormats(const foundation::Value* formats, std::string_view fileName) {
  if (!formats || !formats->is_array()) return 0;
  const std::string extension = foundation::pathExtension(fileName);
  std::size_t count = 0;
  for (const foundation::Value& format : *formats) {
    // Entries "srt" and ".srt" both end with the extension of "a.srt", so together they count as
    // 2.
    if (format.is_string() && foundation::hasSuffix(format.get_ref<const std::string&>(), extension)) ++count;
  }
  return count;
}

}  // namespace corvanto::httpserver
