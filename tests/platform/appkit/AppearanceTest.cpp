#include "tests/support/GuiSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Corvanto filling its window with the theme's background colour, in a private session whose
// bus holds the test's settings portal when one is asked for ("1", "2", "silent").
class ThemedWindow {
 public:
  ThemedWindow(std::optional<std::string> portal, std::map<std::string, std::string> extraEnvironment = {}) {
    auto environment = session_.environment();
    environment.merge(extraEnvironment);
    if (portal) {
      portal_ = std::make_unique<Subprocess>(std::vector<std::string>{"/usr/bin/python3", PORTAL_SCRIPT, *portal},
                                             environment);
      EXPECT_TRUE(portal_->waitForOutput("ready", 30s)) << portal_->err();
    }
    app_ = std::make_unique<Subprocess>(std::vector<std::string>{CORVANTO_APP, "--bundle", THEME_SCRIPT}, environment);
    window_ = session_.waitForWindow(app_->pid(), 10s);
    EXPECT_TRUE(app_->waitForOutput("ready", 10s)) << app_->err();
    // Out of the way of the pixels read.
    session_.xdotool({"mousemove", "1270", "790"});
  }

  bool hasWindow() const { return window_.has_value(); }
  Subprocess& portal() { return *portal_; }

  // The window's middle, once it is dark (or light); the last colour seen when it never got so.
  Image::Rgb waitForShade(bool dark, const std::string& picture) {
    Image::Rgb colour;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
      const auto [x, y] = middle();
      const Image screen = session_.screenshot((fs::current_path() / ("AppearanceTest-" + picture + ".png")).string());
      colour = screen.pixel(x, y);
      if (isDark(colour) == dark) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return colour;
  }

  static bool isDark(Image::Rgb colour) { return colour.r + colour.g + colour.b < 3 * 100; }

 private:
  std::pair<int, int> middle() {
    const auto geometry = session_.windowGeometry(*window_).value_or(GuiSession::Geometry{});
    return {geometry.x + geometry.width / 2, geometry.y + geometry.height / 2};
  }

  GuiSession session_;
  std::unique_ptr<Subprocess> portal_;
  std::unique_ptr<Subprocess> app_;
  std::optional<std::string> window_;
};

std::string describe(Image::Rgb colour) {
  return "rgb(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ")";
}

TEST(Appearance, TheWindowFollowsThePortalsColourSchemeAsItChanges) {
  ThemedWindow app("1");
  ASSERT_TRUE(app.hasWindow());
  Image::Rgb colour = app.waitForShade(true, "dark");
  EXPECT_TRUE(ThemedWindow::isDark(colour)) << describe(colour);

  app.portal().sendSignal(SIGUSR2);
  ASSERT_TRUE(app.portal().waitForOutput("changed 2", 10s));
  colour = app.waitForShade(false, "light");
  EXPECT_FALSE(ThemedWindow::isDark(colour)) << describe(colour);

  app.portal().sendSignal(SIGUSR1);
  ASSERT_TRUE(app.portal().waitForOutput("changed 1", 10s));
  colour = app.waitForShade(true, "dark-again");
  EXPECT_TRUE(ThemedWindow::isDark(colour)) << describe(colour);
}

// Where the portal cannot or must not decide, GTK's own light default stays: the window is
// shown at once all the same.
TEST(Appearance, WithoutAnAnsweringPortalOrWithAForcedThemeGtkDecides) {
  const struct {
    const char* name;
    std::optional<std::string> portal;
    std::map<std::string, std::string> environment;
  } cases[] = {
      {"no-portal", std::nullopt, {}},
      {"silent-portal", "silent", {}},
      {"light-portal", "2", {}},
      {"forced-theme", "1", {{"GTK_THEME", "Adwaita"}}},
  };
  for (const auto& [name, portal, environment] : cases) {
    ThemedWindow app(portal, environment);
    ASSERT_TRUE(app.hasWindow()) << name;
    if (portal && environment.empty()) {
      EXPECT_TRUE(app.portal().waitForOutput("read", 10s)) << name;
    }
    // Time for a wrong answer to show.
    std::this_thread::sleep_for(500ms);
    const Image::Rgb colour = app.waitForShade(false, name);
    EXPECT_FALSE(ThemedWindow::isDark(colour)) << name << " " << describe(colour);
  }
}

}  // namespace
}  // namespace corvanto::testing
