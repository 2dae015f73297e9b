#pragma once

#include <httplib.h>

#include <cstdint>
#include <vector>

namespace corvanto::httpserver {

// One range resolved against a representation's length.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

// The satisfiable ranges of a parsed Range header (-1 for a number it leaves out), in header
// order, resolved as RFC 9110 section 14.1.2 says: a last position at or past the end means the
// end, a range starting at or past the end is unsatisfiable, and so is a zero-length suffix.
std::vector<ByteRange> satisfiableRanges(const httplib::Ranges& ranges, std::uint64_t length);

}  // namespace corvanto::httpserver
