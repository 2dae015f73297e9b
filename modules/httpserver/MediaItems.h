#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto::httpserver {

// Which of several items whose name matches a request counts.
enum class MatchOrder { First, Last };

// The text after the last "/" of the request path (the whole path when it has none). The
// library has percent-decoded it; the bytes are UTF-8 text as they stand.
std::string requestName(std::string_view requestPath);

// A subtitle file's request path, ".../<video name>/<file name>", as its two names.
struct SubtitleRequest {
  std::string videoName;
  std::string fileName;
};
SubtitleRequest subtitleRequest(std::string_view requestPath);

// What the answers read of one item of the record's "items", named by its keys; a key that is
// absent or not of its kind reads as "" or null, as the answers take it.
struct MediaItem {
  std::string videopath;
  std::string videopathreal;
  std::string posterpath;
  std::string posterpathreal;
  std::string title;
  foundation::Value id;
  foundation::Value duration;
  foundation::Value size;
  foundation::Value added;
  foundation::Value width;
  foundation::Value height;
};

// A loaded record as the answers read it, kept instead of its whole JSON tree, which at 10,000
// videos takes twice the memory: its "name" and its items that are objects, in order.
struct MediaRecord {
  std::string name;
  std::vector<MediaItem> items;
};
MediaRecord mediaRecordOf(const foundation::Value& videoListInfo);

// The real path of the item whose `nameKey` ends with `name`, read from its `realPathKey`: a
// path, or a "file://" URL for a path that is not UTF-8, decoded to the path's bytes. Absent
// when no item matches or its real path is neither.
std::optional<std::string> findItemPath(const MediaRecord* record, std::string MediaItem::*nameKey,
                                        std::string MediaItem::*realPathKey, std::string_view name, MatchOrder order);

// How many of the format strings end with the extension of `fileName`; an empty extension and
// entries that are not strings admit nothing.
std::size_t admittingSubtitleFormats(const foundation::Value* formats, std::string_view fileName);

}  // namespace corvanto::httpserver
