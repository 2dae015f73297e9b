#pragma once

#include "platform/dispatch/Queue.h"

#include <gdkmm/texture.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace corvanto::host::views {

// Decodes image files on a queue of its own, never on the main thread, and keeps the most
// recently used textures. A request that nobody wants any more by the time its turn comes is
// skipped, so a grid scrolled past a screen of thumbnails does not decode them all.
class ImageLoader {
 public:
  // The texture, or empty and the reason it could not be read.
  using Done = std::function<void(const Glib::RefPtr<Gdk::Texture>& texture, const std::string& error)>;

  explicit ImageLoader(size_t capacity = 256);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Main thread. `done` runs on the main thread: at once for a cached texture, later otherwise.
  // Answers a ticket for cancel(); 0 when `done` already ran.
  unsigned load(const std::string& path, Done done);
  void cancel(unsigned ticket);

 private:
  struct Shared;
  void finish(const std::string& path, GdkTexture* texture, const std::string& error);
  void remember(const std::string& path, const Glib::RefPtr<Gdk::Texture>& texture);

  const size_t capacity_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<dispatch::Queue> queue_;
  unsigned nextTicket_ = 1;
  // Waiting callbacks by path, and the path of each ticket.
  std::unordered_map<std::string, std::map<unsigned, Done>> waiting_;
  std::unordered_map<unsigned, std::string> tickets_;
  // Most recently used first.
  std::list<std::pair<std::string, Glib::RefPtr<Gdk::Texture>>> recent_;
  std::unordered_map<std::string, decltype(recent_)::iterator> cached_;
};

}  // namespace corvanto::host::views
