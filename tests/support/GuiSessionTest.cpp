#include "tests/support/GuiSession.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace corvanto::testing {
namespace {

bool displayAnswers(const std::string& display) {
  return runProcess({"/usr/bin/xdpyinfo", "-display", display}).status == 0;
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The session is what every window test stands on: its screen, its private folders, and
// nothing of it left once it is dropped.
TEST(GuiSession, GivesAPrivateComposedScreenAndLeavesNothingBehind) {
  std::vector<pid_t> programs;
  std::filesystem::path home;
  {
    GuiSession session({.compositor = true, .width = 640, .height = 480});
    programs = session.programs();
    home = session.home();
    EXPECT_TRUE(displayAnswers(session.display()));
    EXPECT_EQ(session.xdotool({"getdisplaygeometry"}), "640 480");

    const auto environment = session.environment();
    EXPECT_EQ(environment.at("HOME"), home.string());
    EXPECT_EQ(environment.at("XDG_CONFIG_HOME").rfind(home.parent_path().string(), 0), 0u);
    const auto bus = session.run({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"});
    EXPECT_EQ(bus.status, 0) << bus.err;

    const Image screen = session.screenshot((session.scratch() / "screen.png").string());
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    EXPECT_TRUE(std::filesystem::exists(session.scratch() / "screen.png"));
  }
  // By its programs, not its display: another session may take the number at once.
  EXPECT_EQ(programs.size(), 4u);
  for (const pid_t pid : programs) EXPECT_FALSE(running(pid)) << pid;
  EXPECT_FALSE(std::filesystem::exists(home));
}

}  // namespace
}  // namespace corvanto::testing
