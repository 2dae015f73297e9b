#include "LibraryRun.h"

#include "tests/support/SampleVideo.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The browser reaches the server by an address, as a phone would.
constexpr const char* kServerAddress = "10.214.0.1";

void makeVideo(const fs::path& path, std::vector<std::string> encoding) {
  const auto made = makeSampleVideo(path, {.rate = 25, .seconds = 6, .sound = true, .encoding = std::move(encoding)});
  if (made.status != 0) throw std::runtime_error("ffmpeg failed for " + path.string() + ": " + made.err);
}

// The library's web page in headless Chromium, used as a person would: the grid with every
// thumbnail, search, sorting, the player with its subtitle, a video the browser cannot play, a
// phone's width, light and dark, and a file name written to run a script.
TEST(WebPage, WorksInABrowserAsAPersonUsesIt) {
  TestNamespace space("corvanto-page-" + std::to_string(::getpid()), kServerAddress, "10.214.0.2");
  if (!space.ok()) GTEST_SKIP() << "cannot make a network namespace here";
  TempDirectory root;
  const fs::path library = root.path() / "library";
  fs::create_directories(library);
  const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"};
  makeVideo(library / "Episode 2.mp4", h264);
  std::ofstream(library / "Episode 2.srt") << "1\r\n00:00:01,000 --> 00:00:05,000\r\nHello from the page\r\n\r\n";
  copyVideo(library / "Episode 10.mp4");
  makeVideo(library / "Old film.mkv", {"-c:v", "mpeg4", "-c:a", "mp2"});
  makeVideo(library / "Été à Paris.webm", {"-c:v", "libvpx-vp9", "-b:v", "200k", "-c:a", "libopus"});
  copyVideo(library / "<img src=x onerror=alert(1)>.mp4");
  copyVideo(library / "VID_20240712_183045_holiday_at_the_seaside_with_everyone_unbroken.mp4");

  Subprocess corvanto(space.inside(corvantoArguments({library.string(), "--no-announce", "--no-upnp"})),
                      {{"XDG_DATA_HOME", root / "data"}});
  const int port = waitUntilServing(corvanto, 6);
  ASSERT_NE(port, 0);

  const fs::path shots = fs::path(CORVANTO_TEST_SCREENSHOTS) / "web";
  fs::create_directories(shots);
  const std::string base = "http://" + std::string(kServerAddress) + ":" + std::to_string(port);
  const auto checked = runProcess(space.inside({"/usr/bin/python3", CORVANTO_PAGE_CHECK, base, shots.string()}), {}, 600s);
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  stopCleanly(corvanto);
}

// What a phone downloads before it shows anything stays small.
TEST(WebPage, ItsFilesTogetherStayUnder100KB) {
  std::uintmax_t total = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(CORVANTO_PAGE_FOLDER)) {
    total += entry.file_size();
    ++files;
  }
  EXPECT_GE(files, 3);
  EXPECT_LT(total, 100u * 1024) << total << " bytes";
}

}  // namespace
}  // namespace corvanto::testing
