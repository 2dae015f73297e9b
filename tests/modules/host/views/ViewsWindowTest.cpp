#include "tests/support/GuiSession.h"
#include "tests/support/TempDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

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
    const auto geometry = session_.windowGeometry(window_).value_or(GuiSession::Geometry{});
    return {geometry.x, geometry.y};
  }
  int height() { return session_.windowGeometry(window_).value_or(GuiSession::Geometry{}).height; }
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
  // Waits for one line starting with each of `starts`, printed in any order; answers them
  // parsed, in the order of `starts`.
  std::vector<Json> waitForLines(const std::vector<std::string>& starts, std::chrono::milliseconds timeout = 10s) {
    std::vector<Json> found;
    process_->waitUntil(
        [&](const std::string& out, const std::string&) {
          found.assign(starts.size(), Json());
          std::istringstream lines(out.substr(consumed_));
          size_t offset = consumed_;
          size_t missing = starts.size();
          for (std::string line; missing > 0 && std::getline(lines, line);) {
            offset += line.size() + 1;
            for (size_t i = 0; i < starts.size() && offset <= out.size(); ++i) {
              if (found[i].is_null() && line.rfind(starts[i], 0) == 0) {
                found[i] = Json::parse(line);
                --missing;
                break;
              }
            }
          }
          if (missing == 0) consumed_ = offset;
          return missing == 0;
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
  // The popover has to be on screen, with the keyboard, before the keys come.
  std::this_thread::sleep_for(1s);
  app.session().xdotool({"key", "Down", "Return"});
  EXPECT_EQ(app.waitForLine("[\"menu\""), Json::parse(R"(["menu","reveal"])"));
  app.click(20, 432, 1);
  std::this_thread::sleep_for(1s);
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
  // Decoded on queues of their own: either may come first.
  const std::vector<Json> reports = app.waitForLines({"[\"error\"", "[\"load\""});
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], Json::parse(R"(["error","/nonexistent/poster.png","string"])"));
  EXPECT_EQ(reports[1], Json::parse(R"(["load",{"width":64,"height":48}])"));
  ASSERT_TRUE(app.waitForLine("[\"settled\"").is_array());
  EXPECT_EQ(app.unread(), "");
  app.session().xdotool({"mousemove", "1200", "780"});
  std::this_thread::sleep_for(300ms);
  const auto [left, top] = app.position();
  const Image screen = app.session().screenshot();
  EXPECT_TRUE(Image::near(screen.pixel(left + 100 + 80, top + 60), {10, 200, 30}));
}

TEST(ViewsWindow, MisuseOfTheViewsThrowsATypeErrorSayingWhatWasWrong) {
  ViewsWindow app("errors.js");
  const ProcessResult result = app.process().wait(30s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "[true,\"host.ui.create: there is no view kind button\"]\n"
            "[true,\"host.ui.create(text): text has no property txet\"]\n"
            "[true,\"host.ui.create(view): gap must be a finite number, got \\\"wide\\\"\"]\n"
            "[true,\"host.ui.create(view): direction must be one of row, column, got \\\"diagonal\\\"\"]\n"
            "[true,\"a text holds no children\"]\n"
            "[true,\"a view cannot be placed inside itself\"]\n"
            "[true,\"the root view cannot be removed\"]\n"
            "[true,\"a text has no command scrollTo\"]\n"
            "[true,\"host.ui.set(text): ellipsize must be one of none, start, middle, end, got 42\"]\n"
            "[true,\"view 3 has been removed\"]\n"
            "[\"no error\"]\n");
}

struct KeyCase {
  int view;
  std::vector<std::string> keys;
  // The line the key gives: a view's ["down", view, {...}] or ["kesti", event].
  std::string line;
  // For a view's line: the key name and the one modifier reported (none when empty).
  std::string key;
  std::string modifier;
};

// keys.js: view N (40 px high, stacked from the top) claims its own list of keys.
TEST(ViewsWindow, FocusedViewClaimsTheKeysOfItsListAndPassesTheRestToTheWindow) {
  ViewsWindow app("keys.js");
  ASSERT_TRUE(app.waitForLine("[\"ready\"").is_array()) << app.process().err();
  app.session().xdotool({"windowactivate", "--sync", app.window()});
  const std::vector<KeyCase> cases = {
      {0, {"BackSpace"}, "[\"down\",0", "delete", ""},
      {1, {"BackSpace"}, "[\"kesti\",\"Delete_Down\"", "", ""},
      {2, {"Tab"}, "[\"down\",2", "Tab", ""},
      {3, {"Tab"}, "[\"down\",3", "\t", ""},
      {4, {"Escape"}, "[\"down\",4", "Escape", ""},
      {5, {"Return"}, "[\"down\",5", "Enter", ""},
      // AppKit marks the arrows as keys of the numeric pad: the first flag set.
      {6, {"Left"}, "[\"down\",6", "ArrowLeft", "numericPadKey"},
      {6, {"Down"}, "[\"down\",6", "ArrowDown", "numericPadKey"},
      {7, {"a"}, "[\"down\",7", "a", ""},
      {7, {"ctrl+alt+a"}, "[\"down\",7", "a", "ctrlKey"},
      {7, {"Caps_Lock", "a", "Caps_Lock"}, "[\"down\",7", "a", "capsLockKey"},
      {7, {"Up"}, "[\"kesti\",\"Up_Down\"", "", ""},
      {7, {"space"}, "[\"kesti\",\"Blank_Down\"", "", ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys.front() + " on view " + std::to_string(c.view));
    app.click(150, 40 * c.view + 20, 1);
    std::vector<std::string> arguments = {"key"};
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    app.session().xdotool(arguments);
    const Json line = app.waitForLine(c.line);
    ASSERT_TRUE(line.is_array()) << app.process().out();
    if (line[0] != "down") continue;
    const Json& body = line[2];
    EXPECT_EQ(body.value("key", ""), c.key);
    EXPECT_EQ(body.value("eventType", ""), "keyDown");
    for (const char* flag : {"capsLockKey", "shiftKey", "ctrlKey", "altKey", "metaKey", "numericPadKey", "helpKey",
                             "fnKey"}) {
      EXPECT_EQ(body.value(flag, false), c.modifier == flag) << flag;
    }
  }
  // Claimed presses reached no KestiKeyBoard event; every release was left to the window.
  EXPECT_EQ(app.unread().find("\"down\""), std::string::npos) << app.unread();
  for (const char* claimed : {"Delete_Down\"]\n[\"kesti\",\"Delete_Down", "ESC_Down", "Return_Down", "Left_Down"}) {
    EXPECT_EQ(app.process().out().find(claimed), std::string::npos) << claimed;
  }
}

TEST(ViewsWindow, LeftCommandOnAFocusedViewGoesToItsHandlerAndNeverToTheWindow) {
  ViewsWindow app("keys.js");
  ASSERT_TRUE(app.waitForLine("[\"ready\"").is_array()) << app.process().err();
  app.session().xdotool({"windowactivate", "--sync", app.window()});
  app.click(150, 40 * 7 + 20, 1);
  app.session().xdotool({"key", "Super_L"});
  const Json down = app.waitForLine("[\"down\",7");
  ASSERT_TRUE(down.is_array()) << app.process().out();
  EXPECT_EQ(down[2].value("key", ""), "command");
  EXPECT_TRUE(down[2].value("metaKey", false));
  const Json up = app.waitForLine("[\"up\",7");
  ASSERT_TRUE(up.is_array());
  EXPECT_EQ(up[2].value("key", ""), "command");
  EXPECT_EQ(up[2].value("eventType", ""), "keyUp");
  app.session().xdotool({"key", "Shift_L"});
  const Json shift = app.waitForLine("[\"down\",7");
  EXPECT_EQ(shift[2].value("key", ""), "shift");
  EXPECT_TRUE(shift[2].value("metaKey", false));
  EXPECT_FALSE(shift[2].value("shiftKey", true));
  // An unclaimed key afterwards shows that the window hears keys, and has heard no Command.
  app.session().xdotool({"key", "space"});
  ASSERT_TRUE(app.waitForLine("[\"kesti\",\"Blank_Down\"").is_array());
  EXPECT_EQ(app.process().out().find("Command_"), std::string::npos);
  EXPECT_EQ(app.process().out().find("Shift_"), std::string::npos);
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
