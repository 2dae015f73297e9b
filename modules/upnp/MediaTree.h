#pragma once

#include "modules/httpserver/SubtitleFiles.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvanto::upnp {

// A video of the library as TVs see it.
struct TvVideo {
  // The record's name of the file ("00000003.mp4") and of its thumbnail; the thumbnail's is
  // empty when it has none.
  std::string fileName;
  std::string thumbnailName;
  std::string title;
  std::uint64_t size = 0;
  double duration = 0;
  int width = 0;
  int height = 0;
  // The file's date, seconds since the epoch; when it joined the library, milliseconds.
  std::int64_t modified = 0;
  std::int64_t added = 0;
  std::vector<httpserver::SubtitleFile> subtitles;
};

// One object of the content directory: a container, an item, or an item that refers to an item
// of a folder.
struct MediaObject {
  std::string id;
  std::string parentId;
  std::string title;
  bool container = false;
  // Items: the video, and for a reference the id of the item it refers to.
  const TvVideo* video = nullptr;
  std::string refId;
  // Containers: their children in the order TVs list them, as indexes of the tree's objects.
  std::vector<std::size_t> children;
  // Containers: a digest of what their children show, to tell which containers changed.
  std::uint64_t digest = 0;
};

// The library as a content directory, made once per loaded record and never changed: the root
// "0" holds a container per library folder, with its subfolders as the files lie, then "All
// videos" and "Recently added", whose items refer to the items in the folders. Ids are stable
// across records and runs: a folder's comes from its path, a video's from its id.
class MediaTree {
 public:
  // `record` is the media server's record (its "items"), `folders` the library folders in the
  // settings' order, `formats` the subtitle extensions.
  static std::shared_ptr<const MediaTree> make(const foundation::Value& record, const std::vector<std::string>& folders,
                                               const foundation::Value* formats);

  const MediaObject* find(std::string_view id) const;
  const MediaObject& at(std::size_t index) const { return objects_[index]; }
  const std::vector<MediaObject>& objects() const { return objects_; }
  std::size_t videoCount() const { return videos_.size(); }

 private:
  std::vector<TvVideo> videos_;
  std::vector<MediaObject> objects_;
  std::unordered_map<std::string, std::size_t> byId_;
};

inline constexpr const char* kRootId = "0";
inline constexpr const char* kAllVideosId = "all";
inline constexpr const char* kRecentlyAddedId = "recent";
inline constexpr std::size_t kRecentlyAddedCount = 50;

// Natural order, as the window lists names: case ignored, runs of digits by their value.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace corvanto::upnp
