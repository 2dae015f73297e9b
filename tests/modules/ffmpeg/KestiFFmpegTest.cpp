/*
 * Calls the KestiFFmpeg module through a real Bridge, the way a script would, and checks both the
 * settled value and the thumbnail on disk. The fixture redirects the data folder to a temporary
 * one before it builds the bridge. Tests send their parameters through fetch, which waits for the
 * settlement, and unpack that with resolvedValue or rejection. Several tests put files into the
 * thumbnail folder beforehand to see what the module replaces, removes or leaves alone.
 */
#include "modules/ffmpeg/KestiFFmpeg.h"

#include "jpeg_image.h"
#include "modules/host/Bridge.h"
#include "platform/dispatch/SerialQueue.h"
#include "test_files.h"
#include "tests/support/BridgeCall.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace corvanto::modules {
namespace {

using foundation::Error;
using foundation::Value;
using kesti::test::fixture;
using kesti::test::readJpeg;
using testing::callAndWait;
using testing::rejection;
using testing::resolvedValue;
using testing::TempDirectory;

namespace fs = std::filesystem;

std::string fileUrl(const std::string& path) {
  std::string url = "file://";
  for (const char c : path) url += c == ' ' ? std::string("%20") : std::string(1, c);
  return url;
}

class KestiFFmpegModule : public ::testing::Test {
 protected:
  // The variable must be set before the bridge exists, because the module places its thumbnail
  // folder below it. home_ is already constructed when this body runs.
  KestiFFmpegModule() {
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    bridge_ = std::make_unique<host::Bridge>();
  }

  // Spells out the layout expected below XDG_DATA_HOME. The registration test compares it with the
  // module's own imageSaveDirectory, so a change of layout shows up there first.
  std::string thumbnailFolder() const {
    return home_ / "com.kesti.corvanto/defaultUser/Video/thumbnail";
  }
  std::string thumbnail(const std::string& name) const { return thumbnailFolder() + "/" + name; }

  host::Settlement fetch(const Value& params) {
    return callAndWait(*bridge_, "KestiFFmpeg", "fetchVideoInfo", {params});
  }

  // A copy of a sample under a name of the test's choosing.
  std::string video(const std::string& sample, const std::string& name) {
    // fs::copy_file throws if the target exists, so a name can be used once per test.
    const std::string path = videos_ / name;
    fs::copy_file(fixture(sample), path);
    return path;
  }

  // Both folders are declared before bridge_ and therefore outlive it: members are destroyed in
  // reverse order, so the modules go while their folders are still there.
  TempDirectory home_;
  TempDirectory videos_;
  std::unique_ptr<host::Bridge> bridge_;
};

TEST_F(KestiFFmpegModule, RegistersUnderItsClassNameWithItsOwnSerialQueueAndFolder) {
  auto* module = dynamic_cast<KestiFFmpeg*>(bridge_->moduleNamed("KestiFFmpeg"));
  ASSERT_NE(module, nullptr);
  // Casting the queue to its concrete type proves that it is a serial one, not merely that there
  // is a queue.
  EXPECT_NE(dynamic_cast<dispatch::SerialQueue*>(module->methodQueue().get()), nullptr);
  const auto* methods = bridge_->methodsOf("KestiFFmpeg");
  ASSERT_TRUE(methods && methods->size() == 1);
  EXPECT_EQ(methods->front().scriptName, "fetchVideoInfo");
  EXPECT_FALSE(methods->front().synchronous);
  EXPECT_EQ(module->imageSaveDirectory(), thumbnailFolder());
  // The folder is already there before the first fetch. Other tests rely on this when they write
  // files into it right away.
  EXPECT_TRUE(fs::is_directory(thumbnailFolder()));
}

TEST_F(KestiFFmpegModule, FileUrlWithEscapedBlankIsProbedAndTheThumbnailNamedAfterTheFile) {
  const std::string path = video("small.mp4", "My Clip.mp4");

  // No name and no size are given, so the thumbnail takes the file's full name, extension .mp4
  // included, and keeps the video's 320x240.
  const Value result = resolvedValue(fetch({{"videoPath", fileUrl(path)}}));

  // videoPath comes back as the plain path, decoded from the URL. Keys are compared exactly as
  // spelt, thunbnailName among them.
  const Value expected{
      {"videoPath", path},
      {"videoWidth", 320},
      {"videoHeight", 240},
      {"videoDuration", 8},
      {"videoSize", fs::file_size(path)},
      {"thunbnailName", "My Clip.mp4"},
      {"thumbnailPath", thumbnail("My Clip.mp4")},
      {"thumbnailWidth", 320},
      {"thumbnailHeight", 240},
  };
  EXPECT_EQ(result, expected) << result.dump();
  EXPECT_EQ(result.dump(), expected.dump());  // the same keys in the same order
  const auto jpeg = readJpeg(thumbnail("My Clip.mp4"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 320);
  EXPECT_EQ(jpeg->height, 240);
}

TEST_F(KestiFFmpegModule, ReportsTheRequestedSizeWhileTheJpegFollowsTheWidth) {
  const Value result = resolvedValue(fetch({{"videoPath", fixture("land1080.mp4")},
                                            {"thumbnailName", "land.jpg"},
                                            {"thumbnailWidth", 320},
                                            {"thumbnailHeight", 320}}));

  EXPECT_EQ(result["videoWidth"], 1920);
  EXPECT_EQ(result["videoHeight"], 1080);
  EXPECT_EQ(result["videoDuration"], 95);
  EXPECT_EQ(result["thunbnailName"], "land.jpg");
  // The reply repeats the requested 320x320, while the file's height comes from the video's
  // aspect: 320 / (1920 / 1080) = 180. A caller that needs the real height has to read it from the
  // JPEG.
  EXPECT_EQ(result["thumbnailWidth"], 320);
  EXPECT_EQ(result["thumbnailHeight"], 320);
  const auto jpeg = readJpeg(thumbnail("land.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 320);
  EXPECT_EQ(jpeg->height, 180);
}

TEST_F(KestiFFmpegModule, RejectsWithTheCodeMessageAndErrorOfTheModule) {
  const std::string audio = video("audio.m4a", "song.m4a");
  // Code -101 stands for a path that is absent, unusable or leads to no file; -102 for a file that
  // exists but gives no thumbnail. The audio file is copied first so that its message can name a
  // known path.
  const struct {
    Value params;
    std::int64_t code;
    std::string message;
  } cases[] = {
      // A blank cannot stand in a URL: there is no path to name.
      {{{"videoPath", videos_ / "My Clip.mp4"}}, -101, "video is not exist in: (null)"},
      {Value::object(), -101, "video is not exist in: (null)"},
      {{{"videoPath", "/nonexistent/clip.mp4"}},
       -101,
       "video is not exist in: /nonexistent/clip.mp4"},
      {{{"videoPath", fileUrl(audio)}}, -102, "fetch video: " + audio + " thumbnail failed"},
  };
  for (const auto& c : cases) {
    const auto rejected = rejection(fetch(c.params));
    // The code arrives twice, as text in the rejection and as a number in its error, and the two
    // have to agree.
    EXPECT_EQ(rejected.code, std::to_string(c.code)) << c.params.dump();
    EXPECT_EQ(rejected.message, c.message);
    EXPECT_EQ(rejected.error, (Error{KestiFFmpeg::kErrorDomain, c.code}));
  }
}

TEST_F(KestiFFmpegModule, QualityAbove100Becomes100AndZeroIsPassedOn) {
  const std::string path = fixture("small.mp4");
  resolvedValue(fetch({{"videoPath", path}, {"thumbnailName", "high"}, {"thumbnailQuality", 150}}));
  resolvedValue(fetch({{"videoPath", path}, {"thumbnailName", "zero"}, {"thumbnailQuality", 0}}));

  // 150 is cut to 100, where libjpeg scales its table down to the minimum quantizer of 1.
  EXPECT_EQ(readJpeg(thumbnail("high")).value().firstLumaQuantizer, 1);
  // libjpeg takes quality 0 as its lowest, 1: every baseline quantizer at its cap.
  EXPECT_EQ(readJpeg(thumbnail("zero")).value().firstLumaQuantizer, 255);
}

TEST_F(KestiFFmpegModule, AnEarlierThumbnailIsReplacedAndIsGoneWhenTheProbeFails) {
  // The old content is not a JPEG, so readJpeg succeeds below only if the file was really
  // replaced.
  std::ofstream(thumbnail("clip")) << "stale";
  resolvedValue(fetch({{"videoPath", fixture("small.mp4")}, {"thumbnailName", "clip"}}));
  EXPECT_TRUE(readJpeg(thumbnail("clip")));

  // The same name now refers to the good thumbnail just made. It has to vanish although this probe
  // fails, so that a caller never finds a picture of another video under that name.
  rejection(fetch({{"videoPath", fixture("notavideo.mp4")}, {"thumbnailName", "clip"}}));
  EXPECT_FALSE(fs::exists(thumbnail("clip")));
}

// Only a thumbnail directly in the folder is ever removed or written.
TEST_F(KestiFFmpegModule, ANameThatLeavesTheFolderIsRefusedAndTouchesNothing) {
  std::ofstream(thumbnail("kept.jpg")) << "kept";
  // This is one level above the thumbnail folder, exactly where the name "../outside.jpg" leads.
  const std::string outside = home_ / "com.kesti.corvanto/defaultUser/Video/outside.jpg";
  std::ofstream(outside) << "outside";

  const auto escaping =
      rejection(fetch({{"videoPath", fixture("small.mp4")}, {"thumbnailName", "../outside.jpg"}}));
  // The URL stands for the path "/", which exists but has no last component to name a thumbnail
  // after. Hence -102 and not the -101 of a missing video.
  const auto rootFolder = rejection(fetch({{"videoPath", "file:///"}}));

  EXPECT_EQ(escaping.code, "-102");
  EXPECT_EQ(rootFolder.code, "-102");
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(thumbnail("kept.jpg")));
}

}  // namespace
}  // namespace corvanto::modules
