#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesti::test {

// A JPEG file as a viewer sees it: decoded in full, with how it was encoded.
struct JpegImage {
  int width = 0;
  int height = 0;
  bool baseline = false;  // its frame header is SOF0
  bool progressive = false;
  int firstLumaQuantizer = 0;
  std::vector<std::uint8_t> rgb;

  std::array<int, 3> pixel(int x, int y) const;
};

// Empty when the file is missing or is not a complete, clean JPEG.
std::optional<JpegImage> readJpeg(const std::string& path);

// True when every channel of the pixel is within tolerance of the colour.
bool near(const std::array<int, 3>& pixel, const std::array<int, 3>& colour, int tolerance = 24);

}  // namespace kesti::test
