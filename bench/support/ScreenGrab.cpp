/*
 * Copies the X root window into pictures through shared memory and answers questions about their
 * pixels. The constructor sets up one connection, image and segment; each grab() has the server
 * refill that same segment and then copies it out, so a Picture stays valid after later grabs. Its
 * pixels have a cleared top byte, so whole values can be compared before channels are split.
 */
#include "ScreenGrab.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace corvanto::bench {
namespace {

int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

}  // namespace

Picture Picture::rows(int top, int bottom) const {
  top = std::clamp(top, 0, height);
  // Clamped against the already clamped top, so reversed bounds give an empty picture, not a
  // negative height. With height 720, rows(700, 800) gives 20 rows.
  bottom = std::clamp(bottom, top, height);
  Picture part;
  part.width = width;
  part.height = bottom - top;
  part.pixels.assign(pixels.begin() + std::ptrdiff_t(top) * width, pixels.begin() + std::ptrdiff_t(bottom) * width);
  return part;
}

long Picture::differingPixels(const Picture& other, int tolerance) const {
  // Another size counts as every pixel of this picture differing.
  if (other.width != width || other.height != height) return static_cast<long>(pixels.size());
  long differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == other.pixels[i]) continue;
    for (int shift : {0, 8, 16}) {
      if (std::abs(channel(pixels[i], shift) - channel(other.pixels[i], shift)) > tolerance) {
        ++differing;
        // One channel beyond the tolerance is enough; stopping here counts the pixel once.
        break;
      }
    }
  }
  return differing;
}

bool Picture::hasColourBars(int hues, long pixelsEach) const {
  std::array<long, 6> sectors{};
  for (const std::uint32_t pixel : pixels) {
    const int r = channel(pixel, 16), g = channel(pixel, 8), b = channel(pixel, 0);
    const int high = std::max({r, g, b}), low = std::min({r, g, b}), span = high - low;
    // Skips greys and pale colours, and keeps a zero span out of the division below.
    if (span < 128) continue;
    // The hue in sixths of the circle, red at 0, rounded to the nearest sector.
    double hue = high == r ? double(g - b) / span : high == g ? 2.0 + double(b - r) / span : 4.0 + double(r - g) / span;
    if (hue < 0) hue += 6;
    // The modulo wraps the top of the circle back to red: r 255, g 0, b 40 gives -0.16, then 5.84,
    // which rounds to 6 and lands in sector 0.
    ++sectors[static_cast<size_t>(hue + 0.5) % 6];
  }
  return std::count_if(sectors.begin(), sectors.end(), [&](long count) { return count >= pixelsEach; }) >= hues;
}

void Picture::writePpm(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const std::uint32_t pixel : pixels) {
    const char rgb[3] = {char(channel(pixel, 16)), char(channel(pixel, 8)), char(channel(pixel, 0))};
    out.write(rgb, 3);
  }
}

ScreenGrab::ScreenGrab(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
  if (!x_ || !XShmQueryExtension(x_)) {
    if (x_) XCloseDisplay(x_);
    throw std::runtime_error("no X shared memory extension on " + display);
  }
  const int screen = DefaultScreen(x_);
  image_ = XShmCreateImage(x_, DefaultVisual(x_, screen), DefaultDepth(x_, screen), ZPixmap, nullptr, &segment_,
                           DisplayWidth(x_, screen), DisplayHeight(x_, screen));
  // grab() reads each row as 32-bit values, so no other pixel size will do.
  if (!image_ || image_->bits_per_pixel != 32) {
    if (image_) XDestroyImage(image_);
    XCloseDisplay(x_);
    throw std::runtime_error("cannot read " + display + " as 32-bit pixels");
  }
  segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
  segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  segment_.readOnly = False;
  const bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(x_, &segment_);
  // Waits until the server has handled the attach request, before the segment is marked for
  // removal.
  XSync(x_, False);
  // Marked for removal at once: the segment goes when both sides detach, even if this process dies.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    // XDestroyImage would otherwise free this pointer, which came from shmat and not from the
    // heap.
    image_->data = nullptr;
    XDestroyImage(image_);
    XCloseDisplay(x_);
    throw std::runtime_error("cannot share memory with the X server of " + display);
  }
}

ScreenGrab::~ScreenGrab() {
  XShmDetach(x_, &segment_);
  XSync(x_, False);
  shmdt(segment_.shmaddr);
  image_->data = nullptr;
  XDestroyImage(image_);
  XCloseDisplay(x_);
}

Picture ScreenGrab::grab() {
  XShmGetImage(x_, DefaultRootWindow(x_), image_, 0, 0, AllPlanes);
  Picture picture{image_->width, image_->height, {}};
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    // Rows are found by bytes_per_line, since a row may be padded beyond its pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(image_->data + static_cast<size_t>(y) * image_->bytes_per_line);
    std::transform(row, row + picture.width, picture.pixels.begin() + static_cast<long>(y) * picture.width,
                   [](std::uint32_t pixel) { return pixel & 0xffffff; });
  }
  return picture;
}

}  // namespace corvanto::bench
