#pragma once

#include "ImageDecoder.h"
#include "platform/dispatch/Queue.h"

#include <gdkmm/texture.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanto::host::views {

// Decodes image files at the size they are shown, on queues of their own, never on the main
// thread, and keeps the most recently used textures within a budget of bytes. A request that
// nobody wants any more by the time its turn comes is skipped, so a grid scrolled past a
// screen of thumbnails does not decode them all.
class ImageLoader {
 public:
  // The texture and the file's own size.
  struct Image {
    Glib::RefPtr<Gdk::Texture> texture;
    int width = 0;
    int height = 0;
  };
  // The image, or no texture and the reason it could not be read.
  using Done = std::function<void(const Image& image, const std::string& error)>;

  explicit ImageLoader(std::size_t budgetBytes = 48u << 20);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Main thread. `done` runs on the main thread: at once for a texture cached sharp enough for
  // `box`, later otherwise. A request for a file already being decoded gets that decoding,
  // which may be for a smaller box. Answers a ticket for cancel(); 0 when `done` already ran.
  unsigned load(const std::string& path, const ImageBox& box, Done done);
  void cancel(unsigned ticket);

 private:
  struct Shared;
  struct Cached {
    std::string path;
    Image image;
    std::size_t bytes = 0;
  };
  void finish(const std::string& path, const Image& image, const std::string& error);
  void remember(const std::string& path, const Image& image);
  void forget(const std::string& path);

  const std::size_t budget_;
  std::size_t used_ = 0;
  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<dispatch::Queue>> queues_;
  std::size_t nextQueue_ = 0;
  unsigned nextTicket_ = 1;
  // Waiting callbacks by path, and the path of each ticket.
  std::unordered_map<std::string, std::map<unsigned, Done>> waiting_;
  std::unordered_map<unsigned, std::string> tickets_;
  // Most recently used first.
  std::list<Cached> recent_;
  std::unordered_map<std::string, std::list<Cached>::iterator> cached_;
};

}  // namespace corvanto::host::views
