/*
 * Decodes a JPEG through the C reader, copies the result into a JpegImage and gives tests pixel
 * lookup and a tolerant colour comparison. readJpeg reads the file twice: once to decode it, then
 * as raw bytes to find its frame marker.
 */
#include "jpeg_image.h"

#include <cstdlib>
#include <memory>

#include "jpeg_reader.h"
#include "test_files.h"

namespace kesti::test {
namespace {

// The first start-of-frame marker tells how the image was coded.
std::optional<std::uint8_t> frameMarker(const std::vector<std::uint8_t>& bytes) {
  // Skips the two-byte start-of-image marker, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    const std::uint8_t marker = bytes[at + 1];
    // C4, C8 and CC lie in the same range but do not start a frame.
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) return marker;
    // The big-endian length counts its own two bytes but not the marker: 00 10 moves on by 2 + 16
    // = 18.
    at += 2 + ((std::size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
  }
  return std::nullopt;
}

}  // namespace

std::array<int, 3> JpegImage::pixel(int x, int y) const {
  // at() throws past the end of the buffer, but an x beyond the width lands in a later row.
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  return {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
}

std::optional<JpegImage> readJpeg(const std::string& path) {
  decoded_jpeg decoded{};
  if (decode_jpeg_file(path.c_str(), &decoded) != 0) return std::nullopt;
  // Owns the malloc'd buffer from here, so it is freed even if a later step throws.
  const std::unique_ptr<std::uint8_t, decltype(&std::free)> owner(decoded.rgb, &std::free);

  JpegImage image;
  image.width = decoded.width;
  image.height = decoded.height;
  image.progressive = decoded.progressive != 0;
  image.baseline = frameMarker(contents(path)) == std::uint8_t{0xC0};
  image.firstLumaQuantizer = decoded.first_luma_quantizer;
  image.rgb.assign(decoded.rgb, decoded.rgb + std::size_t(decoded.width) * decoded.height * 3);
  return image;
}

bool near(const std::array<int, 3>& pixel, const std::array<int, 3>& colour, int tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(pixel[i] - colour[i]) > tolerance) return false;
  }
  return true;
}

}  // namespace kesti::test
