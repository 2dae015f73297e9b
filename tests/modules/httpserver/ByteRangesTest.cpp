/*
 * Checks how satisfiableRanges turns Range pairs, inclusive at both ends with -1 for an absent
 * bound, into offset and length pairs that fit the resource.
 */
#include "modules/httpserver/ByteRanges.h"

#include <gtest/gtest.h>

namespace corvanto::httpserver {
namespace {

TEST(ByteRangesTest, ResolvesAgainstTheLength) {
  struct Case {
    httplib::Ranges ranges;
    std::uint64_t length;
    std::vector<ByteRange> expected;
  };
  // For length 10000, {-1, 500} means the last 500 bytes, so the offset is 9500; {9990, 20000} is
  // cut to 10 bytes. Ranges selecting nothing are dropped.
  const std::vector<Case> cases = {
      {{{0, 99}}, 10000, {{0, 100}}},
      {{{9000, -1}}, 10000, {{9000, 1000}}},
      {{{-1, 500}}, 10000, {{9500, 500}}},
      {{{-1, 20000}}, 10000, {{0, 10000}}},
      {{{-1, -1}}, 10000, {{0, 10000}}},
      {{{9990, 20000}}, 10000, {{9990, 10}}},
      {{{9999, 9999}}, 10000, {{9999, 1}}},
      {{{10000, -1}}, 10000, {}},
      {{{10000, 10005}}, 10000, {}},
      {{{-1, 0}}, 10000, {}},
      {{{0, 10}, {20000, -1}, {-1, 5}}, 10000, {{0, 11}, {9995, 5}}},
      {{{0, 10}}, 0, {}},
      {{{-1, 10}}, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(satisfiableRanges(c.ranges, c.length), c.expected) << testing::PrintToString(c.ranges) << " of " << c.length;
  }
}

}  // namespace
}  // namespace corvanto::httpserver
