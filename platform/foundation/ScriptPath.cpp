/*
 * Converts between a path's raw bytes and the text form the script holds, and makes names fit to
 * show. utf8SequenceLength is the base: isValidUtf8 steps through the text with it to choose the
 * form in scriptPathOf, and displayName uses it to find the bytes to replace.
 */
#include "ScriptPath.h"

#include "Url.h"

#include <cstddef>

namespace corvanto::foundation {
namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range allowed for the second byte, narrowed below for four leads. E0 80 would be overlong,
  // so E0 needs at least A0; ED A0 would begin a surrogate, so ED stops at 9F.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Checked before the later bytes are read, so a sequence cut off by the end answers 0.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string scriptPathOf(std::string_view path) {
  return isValidUtf8(path) ? std::string(path) : fileURLString(path, false);
}

std::string filePathOf(std::string_view scriptPath) {
  if (!scriptPath.starts_with(kFileScheme)) return std::string(scriptPath);
  const auto url = Url::urlWithString(scriptPath);
  // A file URL that does not parse is handed back unchanged.
  return url ? url->path() : std::string(scriptPath);
}

std::string displayName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = utf8SequenceLength(name, at);
    if (length == 0) {
      shown += kReplacementCharacter;
      // Moves one byte only, so a valid character right after a bad byte survives. A cut-off E2 82
      // shows as two replacement characters.
      ++at;
    } else {
      shown += name.substr(at, length);
      at += length;
    }
  }
  return shown;
}

}  // namespace corvanto::foundation
