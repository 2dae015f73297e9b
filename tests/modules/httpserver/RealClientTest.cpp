/*
 * Runs ffprobe, ffmpeg and curl as separate programs against the media server, to show that
 * ordinary clients can probe, seek and download through it. One generated video is kept in the
 * fixtures folder and loaded as the only item before each test. What the clients get over HTTP is
 * compared with that file read directly, except for the extracted frame, which is only checked to
 * be a JPEG.
 */
#include "HttpTestSupport.h"

#include "platform/foundation/Task.h"
#include "tests/support/SampleVideo.h"

namespace corvanto::testing {
namespace {

// A four-second 160x120 MPEG-4 video with its index at the end, made once per build, so a
// client has to seek with ranges before it can read anything.
std::string fixtureVideo() {
  const fs::path folder = CORVANTO_TEST_FIXTURES_DIR;
  const fs::path video = folder / "testsrc-4s.mp4";
  if (fs::exists(video)) return video.string();
  fs::create_directories(folder);
  // The process id keeps test processes running side by side from writing the same file, and the
  // final rename shows them either no video or a complete one.
  const fs::path partial = folder / ("testsrc-4s." + std::to_string(::getpid()) + ".mp4");
  const auto made = makeSampleVideo(partial, {.size = "160x120", .seconds = 4, .encoding = {"-c:v", "mpeg4"}});
  if (made.status != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
  if (!fs::exists(partial) || fs::file_size(partial) == 0) throw std::runtime_error("ffmpeg made no fixture");
  fs::rename(partial, video);
  return video.string();
}

std::string probedDuration(const std::string& input) {
  const auto result = foundation::runCommand(
      "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", input});
  // A failed run gives empty text, so callers must rule that out before comparing.
  return result.output.value_or("");
}

class RealClientTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    video = fixtureVideo();
    loadItems({item("/videos/1.clip.mp4", video)});
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/video/1.clip.mp4"; }

  std::string video;
};

TEST_F(RealClientTest, FfprobeReadsTheDurationOverHttp) {
  const std::string local = probedDuration(video);
  // Without this, two failed probes would compare equal.
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(probedDuration(url()), local);
}

TEST_F(RealClientTest, FfmpegSeeksWithRangesAndWritesAFrame) {
  const std::string frame = dir / "frame.jpg";
  // With -ss before -i, ffmpeg seeks in the input instead of decoding from the start.
  foundation::runCommand("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-ss", "2.5", "-i", url(), "-frames:v", "1",
                                             "-y", frame});
  ASSERT_TRUE(fs::exists(frame));
  std::ifstream in(frame, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  // Every JPEG begins with these two bytes.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
}

TEST_F(RealClientTest, CurlDownloadsTheWholeFileAndARange) {
  const std::string whole = dir / "whole.mp4";
  const std::string part = dir / "part.bin";
  foundation::runCommand("/usr/bin/curl", {"-sS", "-o", whole, url()});
  // Both ends of a range count, so 1000-1999 is 1000 bytes, matching substr(1000, 1000).
  foundation::runCommand("/usr/bin/curl", {"-sS", "-r", "1000-1999", "-o", part, url()});
  std::ifstream original(video, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  std::ifstream wholeIn(whole, std::ios::binary), partIn(part, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(wholeIn)), std::istreambuf_iterator<char>()), expected);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(partIn)), std::istreambuf_iterator<char>()),
            expected.substr(1000, 1000));
}

}  // namespace
}  // namespace corvanto::testing
