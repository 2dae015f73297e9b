/*
 * Calls the C function kesti_get_video_info on sample videos and checks its return code, its three
 * outputs and the JPEG it leaves on disk. The tests go through probe, which gathers result and
 * outputs in one Probe. Two tables drive the parameterised suites, one for calls that must succeed
 * and one for calls that must return -1. The single tests at the end cover an unwritable target,
 * the quality setting, an existing file at the target and two calls at the same time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "jpeg_image.h"
#include "kestiffmpeg.h"
#include "test_files.h"

namespace kesti::test {
namespace {

constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kGreen{0, 255, 0};

// The outputs start at -7, a value that no expected size or duration in the tables has. A call
// that fails early must leave it in place, which tells an untouched output from one set to 0 or
// -1.
struct Probe {
  int result = 0;
  std::int64_t duration = -7;
  int videoWidth = -7;
  int videoHeight = -7;
};

Probe probe(const std::string& video, const std::string& jpeg, int width, int height,
            int quality = 75) {
  Probe p;
  p.result = kesti_get_video_info(video.c_str(), jpeg.c_str(), width, height, quality, &p.duration,
                                  &p.videoWidth, &p.videoHeight);
  return p;
}

// width and height are what the caller asks for; the jpeg and video fields are what must come
// back. A request of 0x0 or -1x-1 keeps the video's own size. An empty colour skips the pixel
// check.
struct ThumbnailCase {
  const char* video;
  int width;
  int height;
  int jpegWidth;
  int jpegHeight;
  int videoWidth;
  int videoHeight;
  std::int64_t duration;
  std::optional<std::array<int, 3>> colour;  // of the picture's centre
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ThumbnailCase.
void PrintTo(const ThumbnailCase& c, std::ostream* os) {
  *os << c.video << " at " << c.width << "x" << c.height;
}

class Thumbnail : public testing::TestWithParam<ThumbnailCase> {};

TEST_P(Thumbnail, WritesBaselineJpegOfExpectedSizeAndReportsTheVideo) {
  const ThumbnailCase& c = GetParam();
  TempDir dir;
  const std::string jpeg = dir / "thumb.jpg";

  const Probe p = probe(fixture(c.video), jpeg, c.width, c.height);

  // Stops the test here on failure, because the checks below need the file that a successful call
  // writes.
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.videoWidth, c.videoWidth);
  EXPECT_EQ(p.videoHeight, c.videoHeight);
  EXPECT_EQ(p.duration, c.duration);
  const std::optional<JpegImage> image = readJpeg(jpeg);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, c.jpegWidth);
  EXPECT_EQ(image->height, c.jpegHeight);
  EXPECT_TRUE(image->baseline);
  EXPECT_FALSE(image->progressive);
  // The centre pixel shows which frame was picked. It is compared with near, not for equality,
  // because JPEG compression shifts colours slightly.
  if (c.colour) {
    const auto centre = image->pixel(image->width / 2, image->height / 2);
    EXPECT_TRUE(near(centre, *c.colour)) << centre[0] << "," << centre[1] << "," << centre[2];
  }
}

// The JPEG height is the width divided by the video's aspect, with the fraction cut off: 320 /
// (1920 / 1080) = 180, and for the portrait video 320 / (1080 / 1920) = 568.9, which gives 568.
INSTANTIATE_TEST_SUITE_P(
    Videos, Thumbnail,
    testing::Values(
        // The requested height never enters the size.
        ThumbnailCase{"land1080.mp4", 320, 320, 320, 180, 1920, 1080, 95, std::nullopt},
        ThumbnailCase{"land1080.mp4", 0, 0, 1920, 1080, 1920, 1080, 95, std::nullopt},
        ThumbnailCase{"portrait.mp4", 320, -1, 320, 568, 1080, 1920, 1, std::nullopt},
        // Scaled up; the key frame before the middle (4 s) is green, the start is red.
        ThumbnailCase{"small.mp4", 640, -1, 640, 480, 320, 240, 8, kGreen},
        ThumbnailCase{"small.mp4", -1, -1, 320, 240, 320, 240, 8, kGreen},
        // Single-precision aspect: 480 / (float)(24 / 20) is just below 400.
        ThumbnailCase{"tiny.mp4", 480, -1, 480, 399, 24, 20, 1, std::nullopt},
        // Both frames are still in the decoder when the input ends.
        ThumbnailCase{"twoframes.mp4", -1, -1, 320, 240, 320, 240, 0, std::nullopt},
        // No duration in the container: 0, and the picture from the start.
        ThumbnailCase{"raw.h264", 160, -1, 160, 120, 320, 240, 0, kRed},
        ThumbnailCase{"piped.mkv", 160, -1, 160, 120, 320, 240, 0, kRed}));

struct FailureCase {
  const char* video;
  int width;
  int height;
  bool reachesSize;  // the video's size and duration are known before the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.video << " at " << c.width << "x" << c.height;
}

class Failure : public testing::TestWithParam<FailureCase> {};

// Besides the return code, this checks that a failed call leaves no file at the target, not even a
// partial one.
TEST_P(Failure, ReturnsMinusOneAndWritesNothing) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string jpeg = dir / "thumb.jpg";

  const Probe p = probe(fixture(c.video), jpeg, c.width, c.height);

  EXPECT_EQ(p.result, -1);
  EXPECT_FALSE(std::filesystem::exists(jpeg));
  // The numbers belong to truncated.mp4, the one row that sets reachesSize. A row with another
  // sample needs its own expected values before it can set the flag.
  if (c.reachesSize) {
    EXPECT_EQ(p.videoWidth, 1920);
    EXPECT_EQ(p.videoHeight, 1080);
    EXPECT_EQ(p.duration, 95);
  } else {
    EXPECT_EQ(p.videoWidth, -7);
    EXPECT_EQ(p.videoHeight, -7);
    EXPECT_EQ(p.duration, -7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Failure,
    testing::Values(FailureCase{"audio.m4a", 320, -1, false},
                    FailureCase{"notavideo.mp4", 320, -1, false},
                    FailureCase{"empty.mp4", 320, -1, false},
                    FailureCase{"missing.mp4", 320, -1, false},
                    FailureCase{"truncated_index.mp4", 320, -1, false},
                    // The index survives, the frames at the middle do not.
                    FailureCase{"truncated.mp4", 320, -1, true},
                    // A height alone asks for a zero-wide picture, which cannot be made.
                    FailureCase{"land1080.mp4", 0, 200, false}));

// The size and duration are filled in before the JPEG is opened, so they hold 320 and 8 although
// the call returns -1.
TEST(VideoInfo, UnwritableThumbnailPathFailsAfterProbingAndSaysWhere) {
  const std::string jpeg = "/nonexistent-folder/thumb.jpg";
  // Capturing has to start before the call and ends when the text is fetched. It redirects stderr
  // for the whole process, so nothing else should run in between.
  testing::internal::CaptureStderr();
  const Probe p = probe(fixture("small.mp4"), jpeg, 160, -1);
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.videoWidth, 320);
  EXPECT_EQ(p.duration, 8);
  EXPECT_NE(printed.find("can't open " + jpeg + "\n"), std::string::npos) << printed;
}

TEST(VideoInfo, QualityReachesTheEncoderUnchanged) {
  TempDir dir;
  ASSERT_EQ(probe(fixture("small.mp4"), dir / "best.jpg", 160, -1, 100).result, 0);
  ASSERT_EQ(probe(fixture("small.mp4"), dir / "half.jpg", 160, -1, 50).result, 0);

  // libjpeg scales its standard luma table, whose first entry is 16. Quality 50 scales by 100
  // percent and keeps 16; quality 100 scales by 0 percent, and the result is raised to the minimum
  // of 1.
  EXPECT_EQ(readJpeg(dir / "best.jpg").value().firstLumaQuantizer, 1);
  EXPECT_EQ(readJpeg(dir / "half.jpg").value().firstLumaQuantizer, 16);
}

TEST(VideoInfo, ReplacesAnExistingFileAtTheThumbnailPath) {
  TempDir dir;
  const std::string jpeg = dir / "thumb.jpg";
  // The target starts out as a copy of a video, so a readable JPEG 160 wide can only come from the
  // call below.
  std::filesystem::copy_file(fixture("land1080.mp4"), jpeg);

  ASSERT_EQ(probe(fixture("small.mp4"), jpeg, 160, -1).result, 0);

  const std::optional<JpegImage> image = readJpeg(jpeg);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 160);
}

TEST(VideoInfo, ProbesOnSeveralThreadsAtOnce) {
  TempDir dir;
  Probe first;
  Probe second;
  // Each thread has its own Probe and its own output file, and both are read only after the joins,
  // so the test itself shares no data between the threads. The heights follow from the aspect: 160
  // / (320 / 240) = 120 and 90 / (1080 / 1920) = 160.
  std::thread a([&] { first = probe(fixture("small.mp4"), dir / "a.jpg", 160, -1); });
  std::thread b([&] { second = probe(fixture("portrait.mp4"), dir / "b.jpg", 90, -1); });
  a.join();
  b.join();

  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(second.result, 0);
  EXPECT_EQ(readJpeg(dir / "a.jpg").value().height, 120);
  EXPECT_EQ(readJpeg(dir / "b.jpg").value().height, 160);
}

}  // namespace
}  // namespace kesti::test
