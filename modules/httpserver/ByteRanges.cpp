/*
 * Turns parsed byte ranges into offsets and lengths within a representation, dropping those that
 * cannot be met; an empty representation yields none.
 */
#include "ByteRanges.h"

#include <algorithm>

namespace corvanto::httpserver {

std::vector<ByteRange> satisfiableRanges(const httplib::Ranges& ranges, std::uint64_t length) {
  std::vector<ByteRange> resolved;
  if (length == 0) return resolved;
  for (const auto& [first, last] : ranges) {
    if (first < 0 && last < 0) {
      resolved.push_back({0, length});
    } else if (first < 0) {
      const auto suffix = static_cast<std::uint64_t>(last);
      if (suffix == 0) continue;
      // With length 1000, a suffix of 200 starts at 800, and one of 1500 covers all 1000 bytes.
      const std::uint64_t offset = suffix >= length ? 0 : length - suffix;
      resolved.push_back({offset, length - offset});
    } else {
      const auto offset = static_cast<std::uint64_t>(first);
      if (offset >= length) continue;
      const std::uint64_t end = last < 0 ? length - 1 : std::min(static_cast<std::uint64_t>(last), length - 1);
      // Both positions are inclusive: 0 to 499 gives 500 bytes.
      resolved.push_back({offset, end - offset + 1});
    }
  }
  return resolved;
}

}  // namespace corvanto::httpserver
