/*
 * Runs the application as a separate process on a private desktop and checks what closeWindow and
 * minimizeWindow do to its key window. The test passes a list of calls to the script, waits until
 * the windows are in the state it wants, then creates a flag file that lets the script go on.
 * Results are read from the process's standard output and exit status and from the window
 * properties that xprop prints.
 */
#include "tests/support/GuiSession.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// closeWindow and minimizeWindow through the script, in corvanto with the test-only
// WindowProbe module, on a private desktop with openbox. The script waits for files that the
// test creates, so each call runs when the windows are as the test wants them.
class KeyWindow : public ::testing::Test {
 protected:
  // Each process has a data folder of its own: one Corvanto runs per data folder.
  std::unique_ptr<Subprocess> start(const json& calls) {
    auto environment = session_.environment();
    // The counter rises before it is used, so the first process gets data-1 and a second one in
    // the same test data-2.
    environment["XDG_DATA_HOME"] = (session_.scratch() / ("data-" + std::to_string(++started_))).string();
    return std::make_unique<Subprocess>(
        std::vector<std::string>{SERVICES_TEST_HOST, "--bundle", CALLS_SCRIPT, "--", calls.dump()}, environment);
  }

  std::string flag(const std::string& name) const { return (session_.scratch() / name).string(); }
  // Opening the stream for writing creates an empty file. That it exists is the whole signal;
  // nothing is written to it.
  static void raise(const std::string& path) { std::ofstream{path}; }

  std::optional<std::string> activeWindow() const { return session_.xdotool({"getactivewindow"}); }

  // Focus changes arrive some time after they are asked for, so this asks every 50 ms for up to 30
  // s. A moment without an active window counts as not yet, not as a failure.
  bool waitUntilActive(const std::function<bool(const std::string&)>& wanted) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto active = activeWindow(); active && wanted(*active)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The process's first window, once it is the key window of the desktop.
  std::string keyWindowOf(Subprocess& app) const {
    const auto window = session_.waitForWindow(app.pid(), 60s);
    if (!window) {
      // The condition never holds, so this spends its 100 ms on the process before giving up.
      // Callers print the process's error output when they get the empty string.
      app.waitUntil([](const std::string&, const std::string&) { return false; }, 100ms);
      return "";
    }
    // An empty string stands for both failures: no window within 60 s, or a window that did not
    // become active.
    return waitUntilActive([&](const std::string& active) { return active == *window; }) ? *window : "";
  }

  std::string windowState(const std::string& window) const {
    return session_.run({"/usr/bin/xprop", "-id", window, "WM_STATE"}).out;
  }

  // The processes are locals of the test bodies, so they are gone before the session and its
  // desktop are destroyed.
  GuiSession session_;
  int started_ = 0;
};

// A call without an argument still carries an empty object, so each entry in the list is a pair.
json call(const std::string& method, json argument = json::object()) { return json::array({method, argument}); }

// The code appears twice in the line, as text and as a number: "-10" ends in -10.
json rejected(const std::string& code, const std::string& message) {
  return json::array({"rejected", code, message, "com.kesti.corvanto.KestiApplicationService", std::stoi(code)});
}

std::string line(const json& value) { return value.dump() + "\n"; }

TEST_F(KeyWindow, CloseWindowQuitsTheApplicationAfterTearingTheModulesDown) {
  // The two calls after closeWindow catch a script that goes on: wait keeps it busy, and existFile
  // would print a line with "returned", which must not appear.
  auto app = start(json::array({call("waitForFile", flag("go")), call("closeWindow"), call("wait", 30000),
                                call("existFile", "/")}));
  ASSERT_NE(keyWindowOf(*app), "") << app->err();
  raise(flag("go"));
  const ProcessResult result = app->wait(25s);
  EXPECT_FALSE(result.timedOut) << "the application kept running";
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("WindowProbe torn down\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("returned"), std::string::npos) << "the script went on after closeWindow";
}

TEST_F(KeyWindow, WithoutAKeyWindowCloseAndMinimizeRejectAndTheApplicationGoesOn) {
  auto app = start(json::array({call("waitForFile", flag("go")), call("closeWindow"), call("minimizeWindow"),
                                call("existFile", "/")}));
  const std::string window = keyWindowOf(*app);
  ASSERT_NE(window, "") << app->err();
  // Another application takes the keyboard: this one is in the background.
  auto other = start(json::array({call("wait", 60000)}));
  const auto otherWindow = session_.waitForWindow(other->pid());
  ASSERT_TRUE(otherWindow);
  session_.xdotool({"windowactivate", "--sync", *otherWindow});
  // The flag may be raised only after the other window is active. Raised earlier, closeWindow
  // would still find this application's window key and quit it.
  ASSERT_TRUE(waitUntilActive([&](const std::string& active) { return active == *otherWindow; }));
  raise(flag("go"));

  const ProcessResult result = app->wait(60s);
  EXPECT_EQ(result.status, 0) << result.err;
  // The whole output is compared. The "returned" line after two rejections shows the application
  // survived both calls, and the teardown line comes last. waitForFile prints nothing.
  EXPECT_EQ(result.out, line(rejected("-10", "Current has no key window")) +
                            line(rejected("-10", "Current has no key window")) +
                            line(json::array({"returned", true})) + "WindowProbe torn down\n");
}

TEST_F(KeyWindow, MinimizeWindowLeavesTheKeyWindowIconic) {
  // The last waitForFile keeps the process, and so its window, alive while the test reads the
  // state. Without it the script would end right after minimizing.
  auto app = start(json::array({call("waitForFile", flag("go")), call("minimizeWindow"),
                                call("waitForFile", flag("done"))}));
  const std::string window = keyWindowOf(*app);
  ASSERT_NE(window, "") << app->err();
  EXPECT_NE(windowState(window).find("Normal"), std::string::npos) << windowState(window);
  // The class by which the desktop finds the window's desktop entry and icon.
  const auto windowClass = session_.run({"/usr/bin/xprop", "-id", window, "WM_CLASS"}).out;
  EXPECT_EQ(windowClass, "WM_CLASS(STRING) = \"com.kesti.corvanto\", \"com.kesti.corvanto\"\n");
  raise(flag("go"));
  ASSERT_TRUE(app->waitForOutput(line(json::array({"resolved", nullptr})), 30s)) << app->err();
  // The promise can resolve before the window manager has updated WM_STATE, so the state is polled
  // for up to 10 s.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (windowState(window).find("Iconic") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(windowState(window).find("window state: Iconic"), std::string::npos) << windowState(window);
  raise(flag("done"));
  EXPECT_EQ(app->wait(30s).status, 0);
}

TEST_F(KeyWindow, MinimizeWindowRejectsAKeyWindowThatCannotMiniaturize) {
  // A style mask with this bit alone gives the window a title bar but does not make it
  // miniaturizable.
  constexpr int kTitled = 1;
  auto app = start(json::array({call("waitForFile", flag("go")), call("openWindow", kTitled),
                                call("waitForFile", flag("key")), call("minimizeWindow")}));
  const std::string mainWindow = keyWindowOf(*app);
  ASSERT_NE(mainWindow, "") << app->err();
  raise(flag("go"));
  // The new window, titled but not miniaturizable, becomes key.
  ASSERT_TRUE(waitUntilActive([&](const std::string& active) { return active != mainWindow; }));
  // Two flags split the script: "go" opens the second window, and "key" lets minimizeWindow run
  // only once that window is active. With one flag the call could still reach the main window,
  // which can be minimized.
  raise(flag("key"));

  const ProcessResult result = app->wait(60s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, line(rejected("-11", "unable minimize the key window")) + "WindowProbe torn down\n");
}

}  // namespace
}  // namespace corvanto::testing
