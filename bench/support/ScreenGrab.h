#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvanto::bench {

// What the screen shows, one 0xRRGGBB value per pixel, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  // The rows from `top` up to `bottom` (excluded), as a picture of their own.
  Picture rows(int top, int bottom) const;
  // How many pixels differ from `other` (of the same size) by more than `tolerance` in a channel.
  long differingPixels(const Picture& other, int tolerance = 24) const;
  // Whether at least `hues` of the six hue sectors (red, yellow, green, cyan, blue, magenta)
  // each hold `pixelsEach` strongly coloured pixels: a test picture's colour bars do, the grey
  // and the one accent colour of a window's own drawing do not.
  bool hasColourBars(int hues = 4, long pixelsEach = 50) const;
  // Writes it as a binary PPM, for a person to check what a measure decided on.
  void writePpm(const std::string& path) const;
};

// Reads the root window of a display through shared memory, so that reading it after every
// frame costs the X server a copy rather than a transfer through its socket.
class ScreenGrab {
 public:
  explicit ScreenGrab(const std::string& display);
  ~ScreenGrab();
  ScreenGrab(const ScreenGrab&) = delete;
  ScreenGrab& operator=(const ScreenGrab&) = delete;

  Picture grab();

 private:
  Display* x_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
};

}  // namespace corvanto::bench
