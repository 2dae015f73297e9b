/*
 * Feeds damaged copies of sample videos to kesti_get_video_info, made by cutting the file short or
 * by flipping single bits. The test parameter names the sample; both tests write their copy into
 * the temporary folder and let expectSound judge the outcome. The damage is the same on each run
 * of a given build, so the text in a failure message is enough to find the input again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "jpeg_image.h"
#include "kestiffmpeg.h"
#include "test_files.h"

namespace kesti::test {
namespace {

void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Damaged files must give -1 or a sound JPEG, never a crash; the sanitizer build also checks for
// bad memory access and leaks on the way.
class CorruptedInput : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }

  // A failed ASSERT leaves only this helper, so the calling loop goes on with its next input.
  void expectSound(const std::string& video, const std::string& what) {
    const std::string jpeg = dir_ / "thumb.jpg";
    // Clears the previous round's thumbnail, so a file found afterwards was written by this call.
    std::filesystem::remove(jpeg);
    std::int64_t duration = 0;
    int width = 0;
    int height = 0;
    const int result =
        kesti_get_video_info(video.c_str(), jpeg.c_str(), 64, -1, 75, &duration, &width, &height);
    ASSERT_TRUE(result == 0 || result == -1) << what;
    if (result == 0) {
      const std::optional<JpegImage> image = readJpeg(jpeg);
      ASSERT_TRUE(image) << what;
      EXPECT_EQ(image->width, 64) << what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(jpeg)) << what;
    }
  }

  TempDir dir_;
};

TEST_P(CorruptedInput, TruncatedAnywhere) {
  const std::vector<std::uint8_t> whole = contents(fixture(GetParam()));
  const std::string video = dir_ / "cut";
  for (const double part : {0.02, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99}) {
    // The length is rounded down: a quarter of 1001 bytes keeps 250.
    save(video, {whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * part)});
    expectSound(video, "cut at " + std::to_string(part));
  }
}

TEST_P(CorruptedInput, BytesFlipped) {
  const std::vector<std::uint8_t> whole = contents(fixture(GetParam()));
  const std::string video = dir_ / "flipped";
  std::mt19937 random(20261213);
  // Both ends are included. An empty sample would make size() - 1 wrap around, so the fixture must
  // hold at least one byte.
  std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
  for (int round = 0; round < 12; ++round) {
    std::vector<std::uint8_t> damaged = whole;
    // The mask walks through the bits: flip 9 toggles bit 1, since 9 % 8 is 1. The 24 flips use
    // each bit three times, at positions that may repeat.
    for (int flip = 0; flip < 24; ++flip) damaged[position(random)] ^= std::uint8_t(1 << (flip % 8));
    save(video, damaged);
    expectSound(video, "round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(Videos, CorruptedInput,
                         testing::Values("small.mp4", "raw.h264", "piped.mkv", "twoframes.mp4"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // Test names may not contain a dot, so small.mp4 becomes small; the
                           // stems must therefore differ.
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace kesti::test
