/*
 * Calls kesti_write_rgb2jpeg_file with synthetic pixels and judges the files it writes by decoding
 * them again with readJpeg. Successful writes are checked for size, coding, colours or quantizers,
 * while failures must return -1. Some tests capture stderr as well, to fix the exact message for a
 * path that cannot be opened and silence for encoder errors.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jpeg_image.h"
#include "kestiffmpeg.h"
#include "test_files.h"

namespace kesti::test {
namespace {

// Top half red, bottom half blue: shows the channel order and that rows run top first.
std::vector<std::uint8_t> redOverBlue(int width, int height) {
  // The vector starts zeroed, so green, which the loop never sets, stays 0.
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
      p[0] = y < height / 2 ? 255 : 0;
      p[2] = y < height / 2 ? 0 : 255;
    }
  }
  return rgb;
}

TEST(JpegWriter, WritesADecodableBaselineImageOfThePixels) {
  TempDir dir;
  const std::string path = dir / "out.jpg";
  const auto rgb = redOverBlue(48, 32);

  ASSERT_EQ(kesti_write_rgb2jpeg_file(path.c_str(), rgb.data(), 48, 32, 90), 0);

  const std::optional<JpegImage> image = readJpeg(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 48);
  EXPECT_EQ(image->height, 32);
  EXPECT_TRUE(image->baseline);
  EXPECT_FALSE(image->progressive);
  // The halves meet at row 16, a block boundary, and rows 4 and 28 lie well away from it. near
  // absorbs the loss from coding.
  EXPECT_TRUE(near(image->pixel(24, 4), {255, 0, 0}));
  EXPECT_TRUE(near(image->pixel(24, 28), {0, 0, 255}));
}

TEST(JpegWriter, QualityOutsideTheEncodersRangeIsClampedNotRejected) {
  TempDir dir;
  const auto rgb = redOverBlue(16, 16);
  ASSERT_EQ(kesti_write_rgb2jpeg_file((dir / "low.jpg").c_str(), rgb.data(), 16, 16, 0), 0);
  ASSERT_EQ(kesti_write_rgb2jpeg_file((dir / "high.jpg").c_str(), rgb.data(), 16, 16, 150), 0);

  // Quality 150 acts as 100, where the quantizer is 1. Quality 0 acts as 1, which scales the
  // standard first entry of 16 by 50 to 800, before the cap below applies.
  EXPECT_EQ(readJpeg(dir / "high.jpg").value().firstLumaQuantizer, 1);
  // Baseline caps every quantizer at 255.
  EXPECT_EQ(readJpeg(dir / "low.jpg").value().firstLumaQuantizer, 255);
}

TEST(JpegWriter, UnopenablePathPrintsItAndFails) {
  const std::string path = "/nonexistent-folder/out.jpg";
  const auto rgb = redOverBlue(16, 16);

  testing::internal::CaptureStderr();
  const int result = kesti_write_rgb2jpeg_file(path.c_str(), rgb.data(), 16, 16, 90);
  // Comparing the whole text also rules out further output.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open " + path + "\n");
  EXPECT_EQ(result, -1);
}

// libjpeg's own error manager would end the process on these.
TEST(JpegWriter, EncoderErrorsReturnMinusOneAndLeaveNoFile) {
  TempDir dir;
  const auto rgb = redOverBlue(16, 16);
  // The first element fixes the type as a pair of ints, so the rest can be bare braces. 70000 is
  // above libjpeg's limit of 65500 per side; the buffer holds just 16x16 pixels, so that size must
  // be refused before rows are read.
  for (const auto& [width, height] : {std::pair{0, 16}, {16, 0}, {-16, 16}, {70000, 16}}) {
    const std::string path = dir / "out.jpg";
    testing::internal::CaptureStderr();
    EXPECT_EQ(kesti_write_rgb2jpeg_file(path.c_str(), rgb.data(), width, height, 90), -1)
        << width << "x" << height;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(path)) << width << "x" << height;
  }
}

TEST(JpegWriter, FullDeviceFailsAndIsLeftInPlace) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto rgb = redOverBlue(64, 64);

  // The device opens normally and fails on writing, so the error shows up only when data is
  // written or flushed.
  EXPECT_EQ(kesti_write_rgb2jpeg_file("/dev/full", rgb.data(), 64, 64, 90), -1);
  // Removing the output after a failure must not extend to a device node.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(JpegWriter, NullArgumentsFailWithoutAFile) {
  TempDir dir;
  const std::string path = dir / "out.jpg";
  const auto rgb = redOverBlue(16, 16);

  EXPECT_EQ(kesti_write_rgb2jpeg_file(path.c_str(), nullptr, 16, 16, 90), -1);
  EXPECT_EQ(kesti_write_rgb2jpeg_file(nullptr, rgb.data(), 16, 16, 90), -1);
  // One check serves both calls, as only the first was given this path.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kesti::test
