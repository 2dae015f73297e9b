#pragma once

#include "platform/dispatch/Queue.h"

#include <gdkmm/texture.h>

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanto::host::views {

// Decodes image files off the main thread, on a few queues side by side, at the size they are
// shown, and keeps the most recently used textures within a budget of bytes. A request that
// nobody wants any more by the time its turn comes is skipped, so a grid scrolled past a screen
// of thumbnails does not decode them all.
class ImageLoader {
 public:
  // The size an image is shown at, in device pixels; 0 where it is not known. A `cover` image
  // fills the box and is cropped; any other fits inside it. No image is decoded larger than its
  // file.
  struct Box {
    int width = 0;
    int height = 0;
    bool cover = false;
    bool operator==(const Box&) const = default;
  };
  struct Image {
    Glib::RefPtr<Gdk::Texture> texture;
    // The file's own size, whatever size it was decoded at.
    int width = 0;
    int height = 0;
  };
  // The image, or one without a texture and the reason it could not be read.
  using Done = std::function<void(const Image& image, const std::string& error)>;

  explicit ImageLoader(std::size_t budgetBytes = 48 * 1024 * 1024);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Main thread. `done` runs on the main thread: at once for a cached image, later otherwise.
  // Answers a ticket for cancel(); 0 when `done` already ran.
  unsigned load(const std::string& path, Box box, Done done);
  void cancel(unsigned ticket);

 private:
  struct Shared;
  struct Cached {
    std::string key;
    Image image;
    std::size_t bytes;
  };
  void finish(const std::string& key, const Image& image, const std::string& error);
  void remember(const std::string& key, const Image& image);

  const std::size_t budget_;
  std::size_t used_ = 0;
  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<dispatch::Queue>> queues_;
  std::size_t nextQueue_ = 0;
  unsigned nextTicket_ = 1;
  // Waiting callbacks by key (path and box), and the key of each ticket.
  std::unordered_map<std::string, std::map<unsigned, Done>> waiting_;
  std::unordered_map<unsigned, std::string> tickets_;
  // Most recently used first.
  std::list<Cached> recent_;
  std::unordered_map<std::string, std::list<Cached>::iterator> cached_;
};

}  // namespace corvanto::host::views
