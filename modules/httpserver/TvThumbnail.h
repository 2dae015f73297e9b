#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace corvanto::httpserver {

// The thumbnails TVs are given: JPEGs no larger than DLNA's JPEG_TN (160×160), made from the
// library's thumbnails when first asked for and kept, up to a bound in bytes, while their source
// file stays as it was.
class TvThumbnails {
 public:
  explicit TvThumbnails(std::size_t byteLimit = 16 * 1024 * 1024) : byteLimit_(byteLimit) {}

  // The small JPEG of the picture at `path`; absent when it cannot be read as a picture.
  std::shared_ptr<const std::string> thumbnailOf(const std::string& path);

 private:
  struct Entry {
    std::string key;
    std::shared_ptr<const std::string> jpeg;
  };

  std::mutex mutex_;
  const std::size_t byteLimit_;
  std::size_t bytes_ = 0;
  // Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
};

// The picture at `path` scaled to fit `side`×`side` (never enlarged), as JPEG.
std::optional<std::string> scaledJpeg(const std::string& path, int side);

}  // namespace corvanto::httpserver
