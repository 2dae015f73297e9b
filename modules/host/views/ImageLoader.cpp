#include "ImageLoader.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include <gdk/gdk.h>

#include <mutex>
#include <set>

namespace corvanto::host::views {

// What the decoding queue reads: which paths still have someone waiting, and whether the
// loader is still there to take the result.
struct ImageLoader::Shared {
  std::mutex mutex;
  std::set<std::string> wanted;
  ImageLoader* loader = nullptr;
};

ImageLoader::ImageLoader(size_t capacity)
    : capacity_(capacity),
      shared_(std::make_shared<Shared>()),
      queue_(dispatch::makeSerialQueue("com.kesti.corvanto.images")) {
  shared_->loader = this;
}

ImageLoader::~ImageLoader() {
  std::lock_guard lock(shared_->mutex);
  shared_->loader = nullptr;
  shared_->wanted.clear();
}

unsigned ImageLoader::load(const std::string& path, Done done) {
  if (const auto found = cached_.find(path); found != cached_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second);
    done(found->second->second, {});
    return 0;
  }
  const unsigned ticket = nextTicket_++;
  auto& waiters = waiting_[path];
  const bool first = waiters.empty();
  waiters.emplace(ticket, std::move(done));
  tickets_.emplace(ticket, path);
  if (!first) return ticket;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.insert(path);
  }
  queue_->async([shared = shared_, path] {
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->wanted.count(path)) return;
    }
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_filename(path.c_str(), &error);
    std::string reason;
    if (!texture) {
      reason = error ? error->message : "cannot read " + path;
      g_clear_error(&error);
    }
    dispatch::mainQueue().async([shared, path, texture, reason] {
      ImageLoader* loader;
      {
        std::lock_guard lock(shared->mutex);
        loader = shared->loader;
      }
      if (loader) loader->finish(path, texture, reason);
      else if (texture) g_object_unref(texture);
    });
  });
  return ticket;
}

void ImageLoader::cancel(unsigned ticket) {
  const auto found = tickets_.find(ticket);
  if (found == tickets_.end()) return;
  const std::string path = found->second;
  tickets_.erase(found);
  auto waiters = waiting_.find(path);
  if (waiters == waiting_.end()) return;
  waiters->second.erase(ticket);
  if (!waiters->second.empty()) return;
  waiting_.erase(waiters);
  std::lock_guard lock(shared_->mutex);
  shared_->wanted.erase(path);
}

void ImageLoader::finish(const std::string& path, GdkTexture* texture, const std::string& error) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.erase(path);
  }
  // Adopts the decoder's reference.
  const auto adopted = texture ? Glib::wrap(texture) : Glib::RefPtr<Gdk::Texture>();
  if (adopted) remember(path, adopted);
  const auto waiters = waiting_.find(path);
  if (waiters == waiting_.end()) return;
  auto callbacks = std::move(waiters->second);
  waiting_.erase(waiters);
  for (const auto& [ticket, done] : callbacks) tickets_.erase(ticket);
  for (const auto& [ticket, done] : callbacks) done(adopted, error);
}

void ImageLoader::remember(const std::string& path, const Glib::RefPtr<Gdk::Texture>& texture) {
  if (capacity_ == 0) return;
  recent_.emplace_front(path, texture);
  cached_[path] = recent_.begin();
  while (recent_.size() > capacity_) {
    cached_.erase(recent_.back().first);
    recent_.pop_back();
  }
}

}  // namespace corvanto::host::views
