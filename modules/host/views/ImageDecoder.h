#pragma once

#include <gdk/gdk.h>

#include <string>

namespace corvanto::host::views {

// The box an image is shown in, in device pixels; 0 where a side is not known yet. A cover
// image fills the box (and is cut), any other fits inside it.
struct ImageBox {
  int width = 0;
  int height = 0;
  bool cover = false;
};

// A decoded image: the texture (owned: one reference), the file's own size, or the reason it
// could not be read.
struct DecodedImage {
  GdkTexture* texture = nullptr;
  int width = 0;
  int height = 0;
  std::string error;
};

// Decodes a file no smaller than it is shown in `box`: a JPEG by the JPEG library's own
// scaling (a step of eighths, so the decoder reads less), any other image whole. Safe on any
// thread.
DecodedImage decodeImage(const std::string& path, const ImageBox& box);

// Whether a texture `shownWidth` wide, decoded from a file of this size, is sharp in `box`.
bool sharpIn(const ImageBox& box, int fileWidth, int fileHeight, int shownWidth);

}  // namespace corvanto::host::views
