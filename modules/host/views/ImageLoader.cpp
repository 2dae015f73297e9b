#include "ImageLoader.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace corvanto::host::views {
namespace {

// Enough to keep both cores busy while the main thread draws.
constexpr std::size_t kDecoders = 3;

struct Decoded {
  GdkTexture* texture = nullptr;
  int width = 0;
  int height = 0;
  std::string error;
};

// How much smaller than its file the image is shown; 1 when it is not (or the box is unknown).
double reductionFor(const ImageLoader::Box& box, int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  const double across = box.width > 0 ? double(box.width) / width : 0;
  const double down = box.height > 0 ? double(box.height) / height : 0;
  double scale = 0;
  if (box.cover || across == 0 || down == 0) scale = std::max(across, down);
  else scale = std::min(across, down);
  return scale > 0 ? std::min(scale, 1.0) : 1;
}

// JPEG thumbnails are decoded at the reduced size by the JPEG library itself (DCT scaling).
Decoded decode(const std::string& path, const ImageLoader::Box& box) {
  Decoded decoded;
  GError* error = nullptr;
  gdk_pixbuf_get_file_info(path.c_str(), &decoded.width, &decoded.height);
  const double reduction = reductionFor(box, decoded.width, decoded.height);
  if (reduction < 1) {
    // Up to the next pixel, so a cover image fills its box; not for a rounding error.
    const auto scaled = [&](int size) { return std::max(1, static_cast<int>(std::ceil(size * reduction - 1e-6))); };
    const int width = scaled(decoded.width);
    const int height = scaled(decoded.height);
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), width, height, FALSE, &error)) {
      decoded.texture = gdk_texture_new_for_pixbuf(pixbuf);
      g_object_unref(pixbuf);
    }
  } else {
    decoded.texture = gdk_texture_new_from_filename(path.c_str(), &error);
    if (decoded.texture && decoded.width <= 0) {
      decoded.width = gdk_texture_get_width(decoded.texture);
      decoded.height = gdk_texture_get_height(decoded.texture);
    }
  }
  if (!decoded.texture) {
    decoded.error = error ? error->message : "cannot read " + path;
    g_clear_error(&error);
  }
  return decoded;
}

std::string keyOf(const std::string& path, const ImageLoader::Box& box) {
  return path + '\n' + std::to_string(box.width) + 'x' + std::to_string(box.height) + (box.cover ? 'c' : 'f');
}

}  // namespace

// What the decoding queues read: which requests still have someone waiting, and whether the
// loader is still there to take the result.
struct ImageLoader::Shared {
  std::mutex mutex;
  std::set<std::string> wanted;
  ImageLoader* loader = nullptr;
};

ImageLoader::ImageLoader(std::size_t budgetBytes) : budget_(budgetBytes), shared_(std::make_shared<Shared>()) {
  for (std::size_t i = 0; i < kDecoders; ++i) {
    queues_.push_back(dispatch::makeSerialQueue("com.kesti.corvanto.images." + std::to_string(i + 1)));
  }
  shared_->loader = this;
}

ImageLoader::~ImageLoader() {
  std::lock_guard lock(shared_->mutex);
  shared_->loader = nullptr;
  shared_->wanted.clear();
}

unsigned ImageLoader::load(const std::string& path, Box box, Done done) {
  const std::string key = keyOf(path, box);
  if (const auto found = cached_.find(key); found != cached_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second);
    done(found->second->image, {});
    return 0;
  }
  const unsigned ticket = nextTicket_++;
  auto& waiters = waiting_[key];
  const bool first = waiters.empty();
  waiters.emplace(ticket, std::move(done));
  tickets_.emplace(ticket, key);
  if (!first) return ticket;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.insert(key);
  }
  queues_[nextQueue_++ % queues_.size()]->async([shared = shared_, key, path, box] {
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->wanted.count(key)) return;
    }
    const Decoded decoded = decode(path, box);
    dispatch::mainQueue().async([shared, key, decoded] {
      ImageLoader* loader;
      {
        std::lock_guard lock(shared->mutex);
        loader = shared->loader;
      }
      // Adopts the decoder's reference.
      const Image image{decoded.texture ? Glib::wrap(decoded.texture) : Glib::RefPtr<Gdk::Texture>(), decoded.width,
                        decoded.height};
      if (loader) loader->finish(key, image, decoded.error);
    });
  });
  return ticket;
}

void ImageLoader::cancel(unsigned ticket) {
  const auto found = tickets_.find(ticket);
  if (found == tickets_.end()) return;
  const std::string key = found->second;
  tickets_.erase(found);
  auto waiters = waiting_.find(key);
  if (waiters == waiting_.end()) return;
  waiters->second.erase(ticket);
  if (!waiters->second.empty()) return;
  waiting_.erase(waiters);
  std::lock_guard lock(shared_->mutex);
  shared_->wanted.erase(key);
}

void ImageLoader::finish(const std::string& key, const Image& image, const std::string& error) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.erase(key);
  }
  if (image.texture) remember(key, image);
  const auto waiters = waiting_.find(key);
  if (waiters == waiting_.end()) return;
  auto callbacks = std::move(waiters->second);
  waiting_.erase(waiters);
  for (const auto& [ticket, done] : callbacks) tickets_.erase(ticket);
  for (const auto& [ticket, done] : callbacks) done(image, error);
}

void ImageLoader::remember(const std::string& key, const Image& image) {
  const std::size_t bytes = std::size_t(image.texture->get_width()) * std::size_t(image.texture->get_height()) * 4;
  if (bytes > budget_) return;
  recent_.push_front({key, image, bytes});
  cached_[key] = recent_.begin();
  used_ += bytes;
  while (used_ > budget_) {
    used_ -= recent_.back().bytes;
    cached_.erase(recent_.back().key);
    recent_.pop_back();
  }
}

}  // namespace corvanto::host::views
