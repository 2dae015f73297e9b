#include "ListedName.h"

#include <cstddef>

namespace corvanto::httpserver {
namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The length of the well-formed UTF-8 sequence at `at` (Unicode table 3-7: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0 when none starts there.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size() || !inRange(byteAt(at + 1), secondLow, secondHigh)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!inRange(byteAt(at + i), 0x80, 0xBF)) return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  out += '%';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string listedName(std::string_view fileName) {
  if (isValidUtf8(fileName)) return std::string(fileName);
  std::string listed;
  for (std::size_t at = 0; at < fileName.size();) {
    const std::size_t length = sequenceLength(fileName, at);
    if (length == 0 || fileName[at] == '%') {
      appendEscaped(listed, static_cast<unsigned char>(fileName[at]));
      ++at;
    } else {
      listed.append(fileName.substr(at, length));
      at += length;
    }
  }
  return listed;
}

}  // namespace corvanto::httpserver
