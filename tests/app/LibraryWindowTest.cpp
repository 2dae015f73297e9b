#include "tests/support/GuiSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With a window, the bundled UI lists the library: one row per video with its thumbnail.
TEST(LibraryWindow, ListsTheVideosWithTheirThumbnails) {
  GuiSession session;
  const fs::path videos = session.scratch() / "videos";
  fs::create_directories(videos);
  const auto made = runProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=320x240:rate=10", "-t", "2", "-pix_fmt", "yuv420p",
                                (videos / "first.mp4").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  fs::copy_file(videos / "first.mp4", videos / "second.mp4");

  Subprocess corvanto({CORVANTO_EXECUTABLE, "--", "--no-announce", videos.string()}, session.environment());
  const auto window = session.waitForWindow(corvanto.pid());
  ASSERT_TRUE(window);
  const auto geometry = session.xdotool({"getwindowgeometry", "--shell", *window});
  std::smatch x, y;
  ASSERT_TRUE(geometry && std::regex_search(*geometry, x, std::regex("X=(\\d+)")) &&
              std::regex_search(*geometry, y, std::regex("Y=(\\d+)")));
  const int left = std::stoi(x[1]), top = std::stoi(y[1]);

  // The test pattern's bars are the only strongly coloured pixels: count them per row of the
  // list (the header is 64 px, rows 114 px apart with the thumbnail at their left). The window says
  // nothing on standard output; the screen shows when probing is done.
  session.xdotool({"mousemove", "0", "0"});
  Image screen;
  const auto colouredIn = [&](int rowTop) {
    int count = 0;
    for (int py = rowTop; py < rowTop + 84; ++py) {
      for (int px = left; px < left + 200; ++px) {
        const auto p = screen.pixel(px, py);
        if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 150) ++count;
      }
    }
    return count;
  };
  const int header = top + 64;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  do {
    std::this_thread::sleep_for(500ms);
    screen = session.screenshot((session.scratch() / "library.png").string());
  } while (colouredIn(header + 114) < 2000 && std::chrono::steady_clock::now() < deadline);
  EXPECT_GT(colouredIn(header), 2000);
  EXPECT_GT(colouredIn(header + 114), 2000);
  EXPECT_LT(colouredIn(header + 3 * 114), 50) << "no third row";
  corvanto.sendSignal(SIGTERM);
  EXPECT_EQ(corvanto.wait(30s).status, 0) << corvanto.err();
}

}  // namespace
}  // namespace corvanto::testing
