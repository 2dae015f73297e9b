#include "TvThumbnail.h"

#include "DlnaMedia.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>

namespace corvanto::httpserver {

namespace {

struct ObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

// The source's identity as it is now: a rewritten thumbnail makes a new key.
std::optional<std::string> keyOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return path + '\n' + std::to_string(status.st_ino) + ':' + std::to_string(status.st_size) + ':' +
         std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

std::optional<std::string> scaledJpeg(const std::string& path, int side) {
  GError* error = nullptr;
  int width = 0;
  int height = 0;
  if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height) || width <= 0 || height <= 0) return std::nullopt;
  // The loader decodes at the smaller size itself (a JPEG by DCT scaling) rather than whole.
  const std::unique_ptr<GdkPixbuf, ObjectUnref> picture(gdk_pixbuf_new_from_file_at_scale(
      path.c_str(), std::min(width, side), std::min(height, side), TRUE, &error));
  g_clear_error(&error);
  if (!picture) return std::nullopt;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, "jpeg", &error, "quality", "85", nullptr)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string jpeg(buffer, size);
  g_free(buffer);
  return jpeg;
}

std::shared_ptr<const std::string> TvThumbnails::thumbnailOf(const std::string& path) {
  const auto key = keyOf(path);
  if (!key) return nullptr;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = byKey_.find(*key); found != byKey_.end()) {
      entries_.splice(entries_.begin(), entries_, found->second);
      return found->second->jpeg;
    }
  }
  // Made outside the lock: two TVs asking for the same new picture at once both make it.
  auto jpeg = scaledJpeg(path, kTvThumbnailSide);
  if (!jpeg) return nullptr;
  auto shared = std::make_shared<const std::string>(std::move(*jpeg));
  std::lock_guard lock(mutex_);
  if (byKey_.contains(*key) || shared->size() > byteLimit_) return shared;
  entries_.push_front({*key, shared});
  byKey_[*key] = entries_.begin();
  bytes_ += shared->size();
  while (bytes_ > byteLimit_) {
    bytes_ -= entries_.back().jpeg->size();
    byKey_.erase(entries_.back().key);
    entries_.pop_back();
  }
  return shared;
}

}  // namespace corvanto::httpserver
