/*
 * Rewrites a file name that is not valid UTF-8 into text that is, by escaping single bytes and
 * copying the well-formed sequences between them.
 */
#include "ListedName.h"

#include "platform/foundation/ScriptPath.h"

#include <cstddef>

namespace corvanto::httpserver {
namespace {

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  out += '%';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string listedName(std::string_view fileName) {
  if (foundation::isValidUtf8(fileName)) return std::string(fileName);
  std::string listed;
  for (std::size_t at = 0; at < fileName.size();) {
    const std::size_t length = foundation::utf8SequenceLength(fileName, at);
    // A stray byte moves on by one, so a sequence right after it is still recognised: bytes "a%",
    // FF, "b" become "a%25%FFb". The "%" is escaped too, or decoding could not tell it from an
    // escape made here.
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
