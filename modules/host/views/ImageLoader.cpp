/*
 * Joins requests for the same path into one decoding, runs it on one of two serial queues and
 * brings the result back to the main queue, where the waiting callbacks run. The waiting, ticket
 * and cache maps are touched outside the queued jobs; what a job reads sits in Shared, under its
 * mutex. A job holds Shared by shared pointer, so it can finish after the loader has gone.
 */
#include "ImageLoader.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include <mutex>
#include <set>

namespace corvanto::host::views {
namespace {

// One per core of a small machine: the main thread draws while both decode.
constexpr std::size_t kDecoders = 2;

}  // namespace

// What the decoding queues read: which paths still have someone waiting, and whether the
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
  // Jobs not yet started find their path unwanted and skip decoding; results already on their way
  // find no loader and are dropped.
  std::lock_guard lock(shared_->mutex);
  shared_->loader = nullptr;
  shared_->wanted.clear();
}

unsigned ImageLoader::load(const std::string& path, const ImageBox& box, Done done) {
  if (const auto found = cached_.find(path); found != cached_.end()) {
    const Image& image = found->second->image;
    if (sharpIn(box, image.width, image.height, image.texture->get_width())) {
      // Splicing moves the list node without invalidating the iterator that cached_ holds for it.
      recent_.splice(recent_.begin(), recent_, found->second);
      done(image, {});
      return 0;
    }
  }
  const unsigned ticket = nextTicket_++;
  auto& waiters = waiting_[path];
  const bool first = waiters.empty();
  waiters.emplace(ticket, std::move(done));
  tickets_.emplace(ticket, path);
  // Only the first waiter queues a job: two views asking for one path share a decoding and get a
  // callback each.
  if (!first) return ticket;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.insert(path);
  }
  queues_[nextQueue_++ % queues_.size()]->async([shared = shared_, path, box] {
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->wanted.count(path)) return;
    }
    const DecodedImage decoded = decodeImage(path, box);
    dispatch::mainQueue().async([shared, path, decoded] {
      ImageLoader* loader;
      {
        std::lock_guard lock(shared->mutex);
        loader = shared->loader;
      }
      // Adopts the decoder's reference.
      const Image image{decoded.texture ? Glib::wrap(decoded.texture) : Glib::RefPtr<Gdk::Texture>(), decoded.width,
                        decoded.height};
      if (loader) loader->finish(path, image, decoded.error);
    });
  });
  return ticket;
}

void ImageLoader::cancel(unsigned ticket) {
  const auto found = tickets_.find(ticket);
  // Ticket 0 is never issued, so cancelling it, or a ticket already served, does nothing.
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

void ImageLoader::finish(const std::string& path, const Image& image, const std::string& error) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.erase(path);
  }
  if (image.texture) remember(path, image);
  const auto waiters = waiting_.find(path);
  if (waiters == waiting_.end()) return;
  auto callbacks = std::move(waiters->second);
  // Taken out of the map before any callback runs, so a callback that loads the same path starts a
  // new wait instead of changing the map being walked.
  waiting_.erase(waiters);
  for (const auto& [ticket, done] : callbacks) tickets_.erase(ticket);
  for (const auto& [ticket, done] : callbacks) done(image, error);
}

void ImageLoader::remember(const std::string& path, const Image& image) {
  // An older, smaller texture of the same file goes first, so its bytes are not counted twice.
  forget(path);
  const std::size_t bytes = std::size_t(image.texture->get_width()) * std::size_t(image.texture->get_height()) * 4;
  // Too big to cache even alone, yet finish() still hands it to the waiters. This check also lets
  // the eviction loop below stop before it reaches the new entry. With the default budget of
  // 50331648 bytes, 1000 by 500 textures take 2000000 each: 25 fit, and a 26th evicts the oldest.
  if (bytes > budget_) return;
  recent_.push_front({path, image, bytes});
  cached_[path] = recent_.begin();
  used_ += bytes;
  while (used_ > budget_) forget(std::string(recent_.back().path));
}

void ImageLoader::forget(const std::string& path) {
  const auto found = cached_.find(path);
  if (found == cached_.end()) return;
  used_ -= found->second->bytes;
  recent_.erase(found->second);
  cached_.erase(found);
}

}  // namespace corvanto::host::views
