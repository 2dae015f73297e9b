/*
 * Checks how loosely typed script parameters turn into the settings of a thumbnail request. The
 * first test covers the number conversion alone; the others go through VideoInfoParams::from and
 * look at its defaults and its quality limit.
 */
#include "modules/ffmpeg/VideoInfoParams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace corvanto::modules {
namespace {

using foundation::Value;

TEST(VideoInfoParams, Int32ValueOfEachKind) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  // Fractions are cut towards zero, so -1.9 gives -1, and values out of range stop at the int32
  // limits. Text counts up to its first unfit character: "  -12.7px" gives -12, and text without a
  // number gives 0. Booleans, null and objects give no value, which is different from 0.
  const struct {
    Value value;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {320, 320},
      {-1, -1},
      {320.9, 320},
      {-1.9, -1},
      {1e12, kMax},
      {-1e12, kMin},
      {std::uint64_t{1} << 40, kMax},
      {"640", 640},
      {"  -12.7px", -12},
      {"+99999999999", kMax},
      {"abc", 0},
      {"", 0},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      {Value::object(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(int32Value(c.value), c.expected) << c.value.dump();
}

// An empty name counts as absent, and the number 7 is not turned into a path.
TEST(VideoInfoParams, DefaultsWhenKeysAreAbsentOrOfAnotherKind) {
  for (const Value& params : {Value::object(), Value{{"videoPath", 7},
                                                     {"thumbnailName", ""},
                                                     {"thumbnailWidth", nullptr},
                                                     {"thumbnailHeight", Value::array()},
                                                     {"thumbnailQuality", false}}}) {
    const VideoInfoParams read = VideoInfoParams::from(params);
    EXPECT_FALSE(read.videoPath) << params.dump();
    EXPECT_FALSE(read.thumbnailName) << params.dump();
    EXPECT_EQ(read.thumbnailWidth, -1);
    EXPECT_EQ(read.thumbnailHeight, -1);
    EXPECT_EQ(read.thumbnailQuality, 100);
  }
}

// There is an upper limit but no lower one: 150 becomes 100, while -5 stays -5.
TEST(VideoInfoParams, QualityIsCappedAt100AndOtherwisePassedOn) {
  for (const auto& [given, expected] : {std::pair{150, 100}, {100, 100}, {0, 0}, {-5, -5}}) {
    EXPECT_EQ(VideoInfoParams::from(Value{{"thumbnailQuality", given}}).thumbnailQuality, expected);
  }
}

}  // namespace
}  // namespace corvanto::modules
