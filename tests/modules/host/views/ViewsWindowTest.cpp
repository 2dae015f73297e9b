#include "tests/support/GuiSession.h"
#include "tests/support/TempDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

std::string script(const std::string& name) { return std::string(CORVANTO_VIEWS_SCRIPTS) + "/" + name; }

// Corvanto running one script as its bundle in a private session, its window found.
class ViewsWindow {
 public:
  explicit ViewsWindow(const std::string& name, std::vector<std::string> arguments = {},
                       GuiSession::Options options = {})
      : session_(options) {
    std::vector<std::string> argv = {CORVANTO_APP, "--bundle", script(name), "--"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<Subprocess>(argv, session_.environment());
    const auto window = session_.waitForWindow(process_->pid());
    if (window) window_ = *window;
  }

  GuiSession& session() { return session_; }
  Subprocess& process() { return *process_; }
  const std::string& window() const { return window_; }

  void pointer(int x, int y) { session_.xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)}); }
  void click(int x, int y, int button) {
    pointer(x, y);
    session_.xdotool({"click", std::to_string(button)});
  }
  // The window's position on the screen.
  std::pair<int, int> position() {
    const auto values = geometry();
    return {values.at("X"), values.at("Y")};
  }
  int height() { return geometry().at("HEIGHT"); }
  std::map<std::string, int> geometry() {
    const auto text = session_.xdotool({"getwindowgeometry", "--shell", window_});
    std::map<std::string, int> values;
    std::istringstream lines(text.value_or(""));
    for (std::string line; std::getline(lines, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
    }
    for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"}) values.emplace(key, -1);
    return values;
  }
  // Waits for a printed line that starts with `start`, then answers it parsed; a line counts
  // once, so the next call finds the next one.
  Json waitForLine(const std::string& start, std::chrono::milliseconds timeout = 10s) {
    Json found;
    process_->waitUntil(
        [&](const std::string& out, const std::string&) {
          std::istringstream lines(out.substr(consumed_));
          size_t offset = consumed_;
          for (std::string line; std::getline(lines, line);) {
            offset += line.size() + 1;
            if (line.rfind(start, 0) == 0 && offset <= out.size()) {
              found = Json::parse(line);
              consumed_ = offset;
              return true;
            }
          }
          return false;
        },
        timeout);
    return found;
  }
  // The lines printed since the last one waitForLine took.
  std::string unread() const { return process_->out().substr(consumed_); }

 private:
  GuiSession session_;
  std::unique_ptr<Subprocess> process_;
  std::string window_;
  size_t consumed_ = 0;
};

void expectBody(const Json& body, double screenX, double screenY, double clientX, double clientY) {
  ASSERT_TRUE(body.is_object()) << body;
  EXPECT_EQ(body.size(), 4u) << body;
  EXPECT_NEAR(body.value("screenX", -1.0), screenX, 0.01) << body;
  EXPECT_NEAR(body.value("screenY", -1.0), screenY, 0.01) << body;
  EXPECT_NEAR(body.value("clientX", -1.0), clientX, 0.01) << body;
  EXPECT_NEAR(body.value("clientY", -1.0), clientY, 0.01) << body;
}

// tree.js: the panel (400 x 300, onRightMouseDown) at its top left holds
// a plain 200 x 100 child and below it a 200 x 100 child with only onRightMouseUp; then a
// strip with no handler at y 300..360, the drag strip at y 360..420 (draggable left half),
// the "menu" text at y 420.
TEST(ViewsWindow, RightButtonReachesTheNearestHandlerWithWindowAndClientCoordinates) {
  ViewsWindow app("tree.js");
  ASSERT_FALSE(app.window().empty());
  ASSERT_TRUE(app.waitForLine("[\"ready\"").is_array()) << app.process().err();
  const int height = app.height();

  // A plain child: the panel answers, in its own coordinates; the window's y grows upwards.
  app.click(50, 30, 3);
  expectBody(app.waitForLine("[\"panel down\"").at(1), 50, height - 30, 50, 30);

  // A view with only a release handler: the press goes to the panel, the release to the view.
  app.click(70, 150, 3);
  expectBody(app.waitForLine("[\"panel down\"").at(1), 70, height - 150, 70, 150);
  expectBody(app.waitForLine("[\"upOnly up\"").at(1), 70, height - 150, 70, 50);

  // No handler anywhere: nothing at all, before or after the next press.
  app.click(50, 330, 3);
  app.click(20, 205, 1);
  ASSERT_TRUE(app.waitForLine("[\"label press\"").is_array());
  EXPECT_EQ(app.unread(), "");

  // Shift held: still the four location entries only.
  app.pointer(120, 60);
  app.session().xdotool({"keydown", "Shift_L"});
  app.session().xdotool({"click", "3"});
  app.session().xdotool({"keyup", "Shift_L"});
  expectBody(app.waitForLine("[\"panel down\"").at(1), 120, height - 60, 120, 60);
}

TEST(ViewsWindow, StyleSheetColoursAndRoundsTheViews) {
  ViewsWindow app("tree.js");
  ASSERT_TRUE(app.waitForLine("[\"ready\"").is_array());
  app.session().xdotool({"mousemove", "1200", "780"});
  std::this_thread::sleep_for(300ms);
  const auto [left, top] = app.position();
  const Image screen = app.session().screenshot((app.session().scratch() / "tree.png").string());
  const Image::Rgb red{200, 40, 60}, blue{20, 120, 220};
  EXPECT_TRUE(Image::near(screen.pixel(left + 300, top + 150), red));
  EXPECT_TRUE(Image::near(screen.pixel(left + 50, top + 50), blue));
  // The panel's bottom-right corner is rounded with a 24 px radius: its very corner shows the
  // window behind, a little further in shows the panel.
  EXPECT_FALSE(Image::near(screen.pixel(left + 398, top + 298), red, 40));
  EXPECT_TRUE(Image::near(screen.pixel(left + 390, top + 290), red));
  EXPECT_TRUE(Image::near(screen.pixel(left + 398, top + 250), red));
}

TEST(ViewsWindow, DragSwitchMovesTheWindowOnlyFromFivePixels) {
  ViewsWindow app("tree.js");
  ASSERT_TRUE(app.waitForLine("[\"ready\"").is_array());
  const auto start = app.position();
  const auto drag = [&](int x, int y, int dx, int dy) {
    app.pointer(x, y);
    // Paced like a hand: GTK merges motions that arrive together, and the window manager
    // moves the window with the motions that come after the drag began.
    app.session().xdotool({"mousedown", "1"});
    std::this_thread::sleep_for(150ms);
    app.session().xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
    std::this_thread::sleep_for(150ms);
    if (dx || dy) app.session().xdotool({"mousemove_relative", "--", std::to_string(dx * 6), std::to_string(dy * 6)});
    std::this_thread::sleep_for(150ms);
    app.session().xdotool({"mouseup", "1"});
    std::this_thread::sleep_for(300ms);
  };

  drag(100, 390, 4, 4);
  EXPECT_EQ(app.position(), start) << "a move under 5 px on each axis";
  drag(300, 390, 10, 0);
  EXPECT_EQ(app.position(), start) << "a view without the switch";
  drag(100, 390, 0, 0);
  EXPECT_EQ(app.position(), start) << "a click without movement";
  app.click(20, 205, 1);
  EXPECT_TRUE(app.waitForLine("[\"label press\"").is_array()) << "the next click after the drag click";

  drag(100, 390, 5, 0);
  const auto moved = app.position();
  EXPECT_NE(moved, start);
  EXPECT_GE(moved.first - start.first, 25);
  EXPECT_EQ(moved.second, start.second);
}

TEST(ViewsWindow, MenuIsChosenWithTheKeyboardOrDismissedWithEscape) {
  ViewsWindow app("tree.js");
  ASSERT_TRUE(app.waitForLine("[\"ready\"").is_array());
  app.click(20, 432, 1);
  std::this_thread::sleep_for(500ms);
  app.session().xdotool({"key", "Down", "Return"});
  EXPECT_EQ(app.waitForLine("[\"menu\""), Json::parse(R"(["menu","reveal"])"));
  app.click(20, 432, 1);
  std::this_thread::sleep_for(500ms);
  app.session().xdotool({"key", "Escape"});
  EXPECT_EQ(app.waitForLine("[\"menu\""), Json::parse(R"(["menu",null])"));
}

TEST(ViewsWindow, GridBindsOnlyWhatIsOnScreenAndScrollsToTheLastItem) {
  ViewsWindow app("grid.js");
  const Json first = app.waitForLine("[\"first\"");
  ASSERT_TRUE(first.is_array()) << app.process().err();
  // 11 columns of 100 px cells in 1100 px, 8 rows of 90 px in 720 px: GTK binds the screen
  // and a margin around it, nowhere near the 10,000 items.
  EXPECT_GT(first[1].get<int>(), 80);
  EXPECT_LT(first[1].get<int>(), 500);
  EXPECT_LT(first[2].get<int>(), 500);
  EXPECT_EQ(first[3], first[1]) << "one cell per bound item before any scrolling";
  const Json scrolled = app.waitForLine("[\"scrolled\"");
  ASSERT_TRUE(scrolled.is_array());
  EXPECT_EQ(scrolled[2], 9999);
  EXPECT_LT(scrolled[3].get<int>(), 600) << "cells are recycled, not made per item";
  EXPECT_EQ(app.waitForLine("[\"refused\""), Json::parse(R"(["refused",true])"));
}

TEST(ViewsWindow, ImageLoadsOffTheMainThreadAndAMissingFileReportsOnce) {
  TempDirectory folder;
  const std::string png = folder / "poster.png";
  ASSERT_EQ(runProcess({"/usr/bin/convert", "-size", "64x48", "xc:rgb(10,200,30)", png}).status, 0);
  ViewsWindow app("image.js", {png});
  EXPECT_EQ(app.waitForLine("[\"error\""), Json::parse(R"(["error","/nonexistent/poster.png","string"])"));
  EXPECT_EQ(app.waitForLine("[\"load\""), Json::parse(R"(["load",{"width":64,"height":48}])"));
  ASSERT_TRUE(app.waitForLine("[\"settled\"").is_array());
  EXPECT_EQ(app.unread(), "");
  app.session().xdotool({"mousemove", "1200", "780"});
  std::this_thread::sleep_for(300ms);
  const auto [left, top] = app.position();
  const Image screen = app.session().screenshot();
  EXPECT_TRUE(Image::near(screen.pixel(left + 100 + 80, top + 60), {10, 200, 30}));
}

TEST(ViewsWindow, FolderPickerCancelledResolvesEmpty) {
  ViewsWindow app("picker.js");
  std::optional<std::string> dialog;
  for (int i = 0; i < 50 && !dialog; ++i) {
    dialog = app.session().xdotool({"search", "--onlyvisible", "--name", "Choose video folders"});
    if (!dialog) std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(dialog) << app.process().err();
  app.session().xdotool({"windowactivate", "--sync", dialog->substr(0, dialog->find('\n'))});
  app.session().xdotool({"key", "Escape"});
  EXPECT_EQ(app.waitForLine("[\"picked\""), Json::parse(R"(["picked",[]])")) << app.process().err();
}

}  // namespace
}  // namespace corvanto::testing
