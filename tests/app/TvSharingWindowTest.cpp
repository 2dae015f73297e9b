#include "LibraryRun.h"

#include "tests/support/GuiSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The settings button in the header and a point of the settings panel, from the window's top
// left corner; the window opens at 1100×720.
constexpr int kSettingsButtonX = 988, kHeaderButtonY = 34, kPanelX = 1000, kPanelY = 400;

// The switch "Share with TVs and media players (DLNA)" turns the server for TVs off and on
// again, as a TV on the network hears it: a byebye, then the same server once more. The whole
// desktop runs in the server's namespace.
TEST(TvSharingWindow, TheSettingsSwitchSaysByebyeAndTheSameServerComesBack) {
  NamespacePair space("cvtvw" + std::to_string(::getpid()), "10.219.0.1", "10.219.0.2");
  if (!space.ok() || !space.enterServer()) GTEST_SKIP() << "cannot make network namespaces here";
  GuiSession session;
  const fs::path library = session.scratch() / "library";
  copyVideo(library / "Film.mp4");

  Subprocess listener(space.inClient({"/usr/bin/gssdp-discover", "-i", NamespacePair::kClientInterface, "-t",
                                      "urn:schemas-upnp-org:device:MediaServer:1", "-m", "all", "-n", "300"}));
  Subprocess corvanto({CORVANTO_EXECUTABLE, "--", library.string(), "--no-announce"}, session.environment());
  const auto window = session.waitForWindow(corvanto.pid());
  ASSERT_TRUE(window);
  const auto geometry = session.windowGeometry(*window);
  ASSERT_TRUE(geometry);
  const int left = geometry->x, top = geometry->y;
  ASSERT_TRUE(listener.waitForOutput("resource available", 60s)) << listener.out() << corvanto.err();
  static const std::regex usn("USN:\\s+(uuid:[0-9a-f-]+)::");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(listener.out(), first, usn));
  const std::string udn = first[1];

  auto click = [&](int atX, int atY, const std::string& button = "1", int count = 1) {
    session.xdotool({"mousemove", std::to_string(left + atX), std::to_string(top + atY)});
    session.xdotool({"click", "--repeat", std::to_string(count), "--delay", "80", button});
  };
  // The switch is the panel's one switch that is on: found by its accent colour.
  auto findSwitch = [&]() -> std::optional<std::pair<int, int>> {
    const Image shot = session.screenshot((fs::path(CORVANTO_TEST_SCREENSHOTS) / "settings-tv.png").string());
    const auto centre = shot.centreOf(isAccent, {left + 730, top + 100, left + 1095, top + 700}, 50);
    if (!centre) return std::nullopt;
    return std::pair<int, int>(centre->first - left, centre->second - top);
  };
  fs::create_directories(CORVANTO_TEST_SCREENSHOTS);
  click(kSettingsButtonX, kHeaderButtonY);
  std::optional<std::pair<int, int>> toggle;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!toggle && std::chrono::steady_clock::now() < deadline) {
    click(kPanelX, kPanelY, "5", 20);
    session.xdotool({"mousemove", "0", "0"});
    toggle = findSwitch();
  }
  ASSERT_TRUE(toggle) << "no switch that is on in the settings";

  click(toggle->first, toggle->second);
  EXPECT_TRUE(listener.waitForOutput("resource unavailable", 30s)) << listener.out() << corvanto.err();
  click(toggle->first, toggle->second);
  EXPECT_TRUE(listener.waitUntil(
      [](const std::string& out, const std::string&) {
        const auto gone = out.find("resource unavailable");
        return gone != std::string::npos && out.find("resource available", gone) != std::string::npos;
      },
      60s))
      << listener.out();
  std::smatch again;
  const std::string afterwards = listener.out().substr(listener.out().find("resource unavailable"));
  EXPECT_TRUE(std::regex_search(afterwards, again, usn) && again[1] == udn) << listener.out();

  corvanto.sendSignal(SIGTERM);
  EXPECT_EQ(corvanto.wait(30s).status, 0) << corvanto.err();
}

}  // namespace
}  // namespace corvanto::testing
