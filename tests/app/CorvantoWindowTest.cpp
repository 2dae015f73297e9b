/*
 * Runs the shell executable in a private GUI session and checks what its window does with keys,
 * placement, colours, resizing and shutdown. Shell turns the program's output into results:
 * start() waits for the ready line and focuses the window, keyEvents() cuts out the KEY lines that
 * typed keys caused, and probe() asks for one JSON line with a signal. The last two read the
 * growing output from a mark taken before they act, so calls on one Shell must follow one another.
 * The other checks use X geometry, screenshot pixels, sockets, standard error and the exit status.
 * Each test declares its GuiSession before its Shell, so the Shell is destroyed first.
 */
#include "tests/support/FreePort.h"
#include "tests/support/GuiSession.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const std::string kScripts = CORVANTO_SHELL_SCRIPTS;

// The window of the shell under test, running in a private session.
class Shell {
 public:
  // The session is kept by reference and must outlive the Shell. The changes are laid over the
  // session's environment: {"DISPLAY", ""} replaces that one entry and leaves the rest.
  Shell(const GuiSession& session, std::vector<std::string> arguments,
        std::map<std::string, std::string> environmentChanges = {})
      : session_(session), process_(command(std::move(arguments)), merged(session, std::move(environmentChanges))) {}

  Subprocess& process() { return process_; }

  // Waits for the line that the bundle prints once it is ready, then for the window, and gives
  // the window the focus.
  std::string start(const std::string& readyLine) {
    // EXPECT and not ASSERT, because ASSERT_* needs a function that returns void. A missing window
    // is told to the caller by an empty string, which the tests turn into an ASSERT of their own.
    EXPECT_TRUE(process_.waitForOutput(readyLine, 30s)) << process_.out() << process_.err();
    const auto window = session_.waitForWindow(process_.pid());
    EXPECT_TRUE(window.has_value()) << process_.err();
    if (!window) return "";
    // With --sync xdotool returns only once the window is active; keys typed earlier could go to
    // no window at all.
    session_.xdotool({"windowactivate", "--sync", *window});
    return *window;
  }

  // The key events the script printed while `keys` were typed, read up to a sentinel key whose
  // events prove that everything typed before it was handled.
  Lines keyEvents(std::vector<std::string> keys, const std::string& sentinel = "Escape",
                  const std::string& sentinelEvent = "ESC") {
    // Taken before typing, so that the ready line and the events of earlier calls are not counted
    // again.
    const std::size_t mark = process_.out().size();
    session_.xdotool(std::move(keys));
    session_.xdotool({"key", sentinel});
    const std::string down = "KEY " + sentinelEvent + "_Down\n";
    const std::string up = "KEY " + sentinelEvent + "_Up\n";
    // Waits for the sentinel's release, not its press: otherwise that release could be printed
    // after the next call has taken its mark and be read as an event of that call.
    EXPECT_TRUE(process_.waitUntil([&](const std::string& out, const std::string&) { return out.find(up, mark) != std::string::npos; },
                                   10s))
        << process_.out().substr(mark);
    // Ends just before the sentinel's press. Typing Up prints Up_Down, Up_Up, ESC_Down, ESC_Up,
    // and the first two remain. The sentinel therefore must not be among the keys under test.
    const std::string typed = process_.out().substr(mark, process_.out().find(down, mark) - mark);
    Lines lines;
    std::istringstream stream(typed);
    for (std::string line; std::getline(stream, line);) {
      // Lines that the script prints for other reasons are dropped; "KEY " is four characters
      // long.
      if (line.rfind("KEY ", 0) == 0) lines.push_back(line.substr(4));
    }
    return lines;
  }

  // What the test-only probe reports (SIGUSR2 makes it print one line).
  nlohmann::json probe() {
    const std::size_t mark = process_.out().size();
    process_.sendSignal(SIGUSR2);
    // Keeps npos when no answer comes in time, which is how the code after the wait recognises a
    // timeout.
    std::size_t start = std::string::npos;
    process_.waitUntil(
        [&](const std::string& out, const std::string&) {
          // The newline is required too: output may arrive in pieces, and half a line would not
          // parse.
          start = out.find("PROBE ", mark);
          return start != std::string::npos && out.find('\n', start) != std::string::npos;
        },
        10s);
    // nullptr becomes a JSON null, which equals none of the arrays or texts the tests compare
    // with.
    if (start == std::string::npos) return nullptr;
    const std::size_t end = process_.out().find('\n', start);
    // Skips the six characters of "PROBE " and stops before the newline, which leaves the bare
    // JSON.
    return nlohmann::json::parse(process_.out().substr(start + 6, end - start - 6));
  }

 private:
  static std::vector<std::string> command(std::vector<std::string> arguments) {
    // The program goes first, as argv[0]; what the test passed follows it unchanged.
    arguments.insert(arguments.begin(), CORVANTO_TEST_SHELL);
    return arguments;
  }
  static std::map<std::string, std::string> merged(const GuiSession& session,
                                                   std::map<std::string, std::string> changes) {
    // A copy, so the changes of one Shell do not reach another that shares the session.
    auto environment = session.environment();
    for (auto& [name, value] : changes) environment[name] = value;
    return environment;
  }

  const GuiSession& session_;
  Subprocess process_;
};

// Lets a list of names stand inside EXPECT_EQ: the preprocessor would split a bare brace list at
// its commas, while the parentheses of a call protect them.
Lines keys(std::initializer_list<const char*> names) { return Lines(names.begin(), names.end()); }

// Presses and releases are separate commands in one xdotool run, which fixes the order of the two
// releases.
const std::vector<std::string> kSuperA = {"keydown", "super", "keydown", "a", "keyup", "a", "keyup", "super"};

// One shell serves all the cases, since each keyEvents() call starts from its own mark. The rows
// that expect nothing rely on the sentinel: no lines before ESC_Down shows that the key was
// handled in silence, not that the test looked too early.
TEST(CorvantoWindowKeys, KeysThatReachTheWindowPostTheirRows) {
  GuiSession session;
  Shell shell(session, {"--bundle", kScripts + "/keys.js"});
  ASSERT_FALSE(shell.start("READY headless=false").empty());

  // The right-hand Super and Shift are given as numbers, which xdotool takes as keycodes. Unlike
  // their left twins they must post nothing.
  const struct {
    const char* name;
    std::vector<std::string> typed;
    Lines expected;
  } cases[] = {
      {"backspace", {"key", "BackSpace"}, keys({"Delete_Down", "Delete_Up"})},
      {"space", {"key", "space"}, keys({"Blank_Down", "Blank_Up"})},
      {"return", {"key", "Return"}, keys({"Return_Down", "Return_Up"})},
      {"up", {"key", "Up"}, keys({"Up_Down", "Up_Up"})},
      {"down", {"key", "Down"}, keys({"Down_Down", "Down_Up"})},
      {"left", {"key", "Left"}, keys({"Left_Down", "Left_Up"})},
      {"right", {"key", "Right"}, keys({"Right_Down", "Right_Up"})},
      {"left super", {"key", "Super_L"}, keys({"Command_Down", "Command_Up"})},
      {"super while shift is held",
       {"keydown", "Shift_L", "keydown", "Super_L", "keyup", "Super_L", "keyup", "Shift_L"},
       keys({"Shift_Down", "Command_Down", "Command_Up", "Shift_Up"})},
      {"left shift", {"key", "Shift_L"}, keys({"Shift_Down", "Shift_Up"})},
      {"right super alone", {"key", "134"}, {}},
      {"right shift alone", {"key", "62"}, {}},
      {"tab", {"key", "Tab"}, {}},
      {"letters", {"key", "a", "key", "z"}, {}},
      {"keypad enter", {"key", "KP_Enter"}, {}},
      {"forward delete", {"key", "Delete"}, {}},
      // As a person types it: A goes up while Super is still held.
      {"super+a", kSuperA, keys({"Command_Down", "Command+A_Down", "Command+A_Up", "Command_Up"})},
      // xdotool's "key super+a" lets Super go first: the release of A alone is no Command-A.
      {"super released first", {"key", "super+a"}, keys({"Command_Down", "Command+A_Down", "Command_Up"})},
  };
  for (const auto& c : cases) EXPECT_EQ(shell.keyEvents(c.typed), c.expected) << c.name;
  // Escape needs another sentinel: with the default one the text would be cut at the first
  // ESC_Down and come back empty.
  EXPECT_EQ(shell.keyEvents({"key", "Escape"}, "Return", "Return"), keys({"ESC_Down", "ESC_Up"}));

  // Other Super combinations are not Command-A.
  for (const char* combination : {"super+shift+a", "super+alt+a", "super+ctrl+a"}) {
    // The modifiers may add rows of their own, so only the absence of Command+A_Down and the first
    // row are checked, not the whole list.
    const Lines lines = shell.keyEvents({"key", combination});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Command+A_Down"), 0) << combination;
    // Guards front(), which is undefined on an empty vector.
    ASSERT_FALSE(lines.empty()) << combination;
    EXPECT_EQ(lines.front(), "Command_Down") << combination;
  }

  // A held arrow repeats its down row and posts one up.
  ASSERT_EQ(session.run({"/usr/bin/xset", "r", "rate", "200", "30"}).status, 0);
  // Repeats start after 200 ms and come 30 times a second, so holding the key for one second gives
  // roughly 24 of them. The check for at least 10 leaves room for a slow machine.
  const Lines held = shell.keyEvents({"keydown", "Up", "sleep", "1", "keyup", "Up"});
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held.back(), "Up_Up");
  EXPECT_GE(std::count(held.begin(), held.end(), "Up_Down"), 10);
  // Every row but the last must be a press. X's usual auto-repeat sends a release before each
  // repeated press, and none of those may show up as an Up_Up in between.
  EXPECT_EQ(std::count(held.begin(), held.end(), "Up_Down"), long(held.size()) - 1);

  shell.process().sendSignal(SIGTERM);
  EXPECT_EQ(shell.process().wait(20s).status, 0) << shell.process().err();
}

// The entry has the focus here, so a key could act twice: as a row for the script and as editing
// in the entry. Super+A must give only the rows; its variants must reach the entry and give no
// Command+A row.
TEST(CorvantoWindowKeys, SuperAIsKeptFromAFocusedEntryAndItsVariantsAreNot) {
  GuiSession session;
  Shell shell(session, {"--bundle", kScripts + "/keys.js", "--", "--entry"});
  ASSERT_FALSE(shell.start("READY headless=false").empty());

  EXPECT_EQ(shell.keyEvents(kSuperA), keys({"Command_Down", "Command+A_Down", "Command+A_Up", "Command_Up"}));
  nlohmann::json entry = shell.probe()["entry"];
  EXPECT_EQ(entry["text"], "hello");
  // Equal ends mean that nothing is selected. Select-all on "hello" would have put them at 0 and
  // 5.
  EXPECT_EQ(entry["selection"][0], entry["selection"][1]) << "select-all ran";
  const auto seenAfterSuperA = entry["keys"].get<Lines>();
  // The unchanged text alone would not prove this: the entry could have been handed the key and
  // ignored it.
  EXPECT_EQ(std::count(seenAfterSuperA.begin(), seenAfterSuperA.end(), "a"), 0);

  // Shift and Caps Lock turn the key value into a capital "A", so each row names the exact one.
  // The last row presses Caps_Lock a second time to switch the lock off for whatever is typed
  // next.
  const struct {
    const char* name;
    std::vector<std::string> typed;
    const char* keyval;
  } variants[] = {
      {"super+shift+a", {"key", "super+shift+a"}, "A"},
      {"super+alt+a", {"key", "super+alt+a"}, "a"},
      {"super+ctrl+a", {"key", "super+ctrl+a"}, "a"},
      {"super+a with caps lock",
       {"key", "Caps_Lock", "keydown", "super", "keydown", "a", "keyup", "a", "keyup", "super", "key", "Caps_Lock"},
       "A"},
  };
  for (const auto& v : variants) {
    // The list grows for as long as the shell runs, so its length is noted first and only what
    // this case adds is examined.
    const std::size_t before = shell.probe()["entry"]["keys"].size();
    const Lines lines = shell.keyEvents(v.typed);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Command+A_Down"), 0) << v.name;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Command+A_Up"), 0) << v.name;
    const auto seen = shell.probe()["entry"]["keys"].get<Lines>();
    const Lines added(seen.begin() + long(before), seen.end());
    // Exactly one: the key was neither swallowed nor delivered twice. Other keys typed here may be
    // in the list as well, so it is not compared as a whole.
    EXPECT_EQ(std::count(added.begin(), added.end(), v.keyval), 1) << v.name;
  }

  shell.process().sendSignal(SIGTERM);
  EXPECT_EQ(shell.process().wait(20s).status, 0) << shell.process().err();
}

using Geometry = GuiSession::Geometry;

// A window without a geometry gives a default one, so a comparison fails, or a polling loop goes
// on, where value() would throw.
Geometry windowGeometry(const GuiSession& session, const std::string& window) {
  return session.windowGeometry(window).value_or(Geometry{});
}

// The window background of GTK's default theme, light and dark.
const Image::Rgb kWindowBackground{0xfa, 0xfa, 0xfa};
const Image::Rgb kDarkWindowBackground{0x35, 0x35, 0x35};

// The window as a person sees it: no frame, centred, rounded and see-through at the corners
// with a compositor; opaque and square without one, never black. Its background is the theme's,
// dark in the dark variant, and a hairline of the text colour marks its edge.
TEST(CorvantoWindowLook, CornersFollowTheCompositorAndTheBackgroundTheTheme) {
  // All four combinations, because the corners must depend only on the compositor and the
  // background only on the theme.
  const struct {
    bool composited;
    bool dark;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto& [composited, dark] : cases) {
    SCOPED_TRACE(std::string(composited ? "with xcompmgr" : "without a compositor") + (dark ? ", dark" : ", light"));
    GuiSession session({.compositor = composited});
    // Shot before the shell starts: it holds what lies behind the window and so what must show
    // through its corners.
    const Image before = session.screenshot();
    std::map<std::string, std::string> theme;
    // GTK reads this variable as a theme name and, after the colon, its variant.
    if (dark) theme["GTK_THEME"] = "Adwaita:dark";
    Shell shell(session, {"--bundle", kScripts + "/keys.js"}, theme);
    const std::string window = shell.start("READY headless=false");
    ASSERT_FALSE(window.empty());
    // Takes the pointer off the window, whose top left corner is expected at 90,40, so that no
    // hover effect is in the picture.
    session.xdotool({"mousemove", "0", "0"});
    // The ready line and a mapped window do not prove that the content has been painted.
    std::this_thread::sleep_for(500ms);

    const Geometry geometry = windowGeometry(session, window);
    EXPECT_EQ(geometry.width, 1100);
    EXPECT_EQ(geometry.height, 720);
    // On a screen of 1280 by 800 the margins are 180 and 80, half of which gives 90 and 40.
    EXPECT_EQ(geometry.x, (1280 - 1100) / 2);
    EXPECT_EQ(geometry.y, (800 - 720) / 2);
    // The property lists the frame's left, right, top and bottom widths as the window manager sets
    // them; four zeros mean no frame.
    const auto extents = session.run({"/usr/bin/xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    EXPECT_NE(extents.out.find("= 0, 0, 0, 0"), std::string::npos) << extents.out;

    const Image screen = session.screenshot((session.scratch() / "window.png").string());
    const Image::Rgb background = dark ? kDarkWindowBackground : kWindowBackground;
    // Serves twice: it is compared with the theme's background here and is the reference for the
    // edge contrast below.
    const Image::Rgb middle = screen.pixel(geometry.x + geometry.width / 2, geometry.y + geometry.height / 2);
    EXPECT_TRUE(Image::near(middle, background)) << middle.r << "," << middle.g << "," << middle.b;
    // Two points in from each corner: outside a 28-point rounding, inside the window.
    const std::pair<int, int> corners[] = {{geometry.x + 2, geometry.y + 2},
                                           {geometry.x + geometry.width - 3, geometry.y + 2},
                                           {geometry.x + 2, geometry.y + geometry.height - 3},
                                           {geometry.x + geometry.width - 3, geometry.y + geometry.height - 3}};
    // Each point lies 26 from the centre of a 28-point arc along both axes, about 36.8 in a
    // straight line, and so outside the curve. The -3 mirrors the +2, as the last column is width
    // - 1.
    for (const auto& [x, y] : corners) {
      const Image::Rgb corner = screen.pixel(x, y);
      const Image::Rgb expected = composited ? before.pixel(x, y) : background;
      EXPECT_TRUE(Image::near(corner, expected)) << x << "," << y << ": " << corner.r << "," << corner.g << ","
                                                 << corner.b;
    }
    // The middle of each edge: darker than the background in light, lighter in dark.
    const std::pair<int, int> edges[] = {{geometry.x + geometry.width / 2, geometry.y},
                                         {geometry.x + geometry.width / 2, geometry.y + geometry.height - 1},
                                         {geometry.x, geometry.y + geometry.height / 2},
                                         {geometry.x + geometry.width - 1, geometry.y + geometry.height / 2}};
    for (const auto& [x, y] : edges) {
      const int contrast = Image::brightness(screen.pixel(x, y)) - Image::brightness(middle);
      // Turns the sign so that one check serves both themes: light needs a contrast of -12 or
      // lower, dark one of 12 or higher.
      EXPECT_GE(dark ? contrast : -contrast, 12) << "no outline at " << x << "," << y;
    }
    // HasFailure() covers the whole test so far, so after one failed case the later ones leave
    // their pictures too. The name tells the cases apart, and an existing file is replaced because
    // copy_file would otherwise throw.
    if (::testing::Test::HasFailure()) {
      std::filesystem::copy_file(session.scratch() / "window.png",
                                 std::filesystem::temp_directory_path() /
                                     ("corvanto-" + std::string(composited ? "composited" : "opaque") +
                                      (dark ? "-dark" : "") + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    shell.process().sendSignal(SIGTERM);
    EXPECT_EQ(shell.process().wait(20s).status, 0);
  }
}

// On any screen and at any scale the window opens whole: in the middle of the screen, or where
// it was kept, moved as little as it takes to lie on the screen where the screen has shrunk or
// its scale grown since. X counts in device pixels, GTK in application pixels (half as many at a
// scale of 2).
TEST(CorvantoWindowLook, OpensWithinTheScreenAtEveryScale) {
  // Screen size and expected geometry are in device pixels, while the kept geometry is in
  // application pixels; null means that nothing was kept.
  struct Case {
    int screenWidth, screenHeight;
    const char* scale;
    const char* kept;
    Geometry expected;
  };
  // First row: at scale 2 the screen is 1280 by 800 application pixels, 1100 by 720 is centred at
  // 90,40, and doubling gives 180,80,2200,1440. Last row: 900 + 700 passes 1280, so x falls to
  // 580, and 500 + 500 passes 800, so y falls to 300; doubled, that is 1160,600. Where the window
  // is larger than the screen it takes the whole screen.
  for (const Case& each : {Case{2560, 1600, "2", nullptr, {180, 80, 2200, 1440}},
                           Case{1600, 1000, "2", nullptr, {0, 0, 1600, 1000}},
                           Case{1024, 600, "1", nullptr, {0, 0, 1024, 600}},
                           Case{1280, 800, "1", R"({"x":100,"y":50,"width":700,"height":500})", {100, 50, 700, 500}},
                           Case{1600, 1000, "2", R"({"x":250,"y":140,"width":1100,"height":720})", {0, 0, 1600, 1000}},
                           Case{2560, 1600, "2", R"({"x":900,"y":500,"width":700,"height":500})", {1160, 600, 1400, 1000}}}) {
    SCOPED_TRACE(std::to_string(each.screenWidth) + "x" + std::to_string(each.screenHeight) + " at scale " + each.scale +
                 (each.kept ? std::string(", kept ") + each.kept : std::string()));
    GuiSession session({.width = each.screenWidth, .height = each.screenHeight});
    // The file must be there before the shell starts. The stream is a temporary, closed and so
    // flushed at the end of its statement.
    if (each.kept) {
      const auto storage = std::filesystem::path(session.environment().at("XDG_DATA_HOME")) / "com.kesti.corvanto";
      std::filesystem::create_directories(storage);
      std::ofstream(storage / "window-library.json") << each.kept;
    }
    Shell shell(session, {"--bundle", kScripts + "/keys.js"}, {{"GDK_SCALE", each.scale}});
    const std::string window = shell.start("READY headless=false");
    ASSERT_FALSE(window.empty());
    Geometry geometry;
    // The window may be placed or resized after it first appears, so this polls for about ten
    // seconds. Without a match the last geometry is kept for the check below to report.
    for (int attempt = 0; attempt < 100; ++attempt) {
      geometry = windowGeometry(session, window);
      if (geometry.x == each.expected.x && geometry.y == each.expected.y && geometry.width == each.expected.width &&
          geometry.height == each.expected.height) {
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    // As vectors, a failure prints all four numbers together.
    EXPECT_EQ(std::vector<int>({geometry.x, geometry.y, geometry.width, geometry.height}),
              std::vector<int>({each.expected.x, each.expected.y, each.expected.width, each.expected.height}));
    shell.process().sendSignal(SIGTERM);
    EXPECT_EQ(shell.process().wait(20s).status, 0);
  }
}

// The probe gives root and container as x, y, width and height, but window and rootWidget as width
// and height only. All four must agree after each resize, or part of the window would stay
// uncovered.
TEST(CorvantoWindowLook, RootViewCoversTheWindowAfterAResize) {
  GuiSession session;
  Shell shell(session, {"--bundle", kScripts + "/keys.js"});
  const std::string window = shell.start("READY headless=false");
  ASSERT_FALSE(window.empty());
  const nlohmann::json initial = shell.probe();
  EXPECT_EQ(initial["root"], nlohmann::json({0, 0, 1100, 720}));
  EXPECT_EQ(initial["container"], nlohmann::json({0, 0, 1100, 720}));

  // Smaller, larger than at the start, then smaller again, so that both growing and shrinking are
  // covered.
  for (const auto& [width, height] : {std::pair{800, 500}, std::pair{1200, 760}, std::pair{700, 450}}) {
    session.xdotool({"windowsize", "--sync", window, std::to_string(width), std::to_string(height)});
    nlohmann::json state;
    // --sync waits for the X window, not for the layout inside it, hence the polling. One probe
    // supplies all four values, so they describe the same moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
      state = shell.probe();
      if (state["rootWidget"] == nlohmann::json({width, height})) break;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(state["window"], nlohmann::json({width, height}));
    EXPECT_EQ(state["container"], nlohmann::json({0, 0, width, height}));
    EXPECT_EQ(state["root"], nlohmann::json({0, 0, width, height}));
    EXPECT_EQ(state["rootWidget"], nlohmann::json({width, height}));
  }
  shell.process().sendSignal(SIGTERM);
  EXPECT_EQ(shell.process().wait(20s).status, 0);
}


// True when something listens on the loopback port. The kernel completes the connection for a
// listening socket, so this does not depend on the service having accepted it.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// SIGTERM and the window's close request both end the application with status 0 once the
// media service has let its socket go; with no display the same bundle runs headless.
TEST(CorvantoWindowLifecycle, EndsCleanlyAndRunsHeadlessWithoutADisplay) {
  GuiSession session;
  // Without a display there is no window to close, so that case can only end by a signal.
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* ready;
    bool bySignal;
  } cases[] = {
      {"SIGTERM", {}, "LISTENING headless=false", true},
      {"close request", {}, "LISTENING headless=false", false},
      {"no display", {{"DISPLAY", ""}}, "LISTENING headless=true", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = freeLoopbackPort();
    Shell shell(session, {"--bundle", kScripts + "/server.js", "--", std::to_string(port)}, c.environment);
    // start() is not used here, as it would wait for a window that the headless case never opens.
    ASSERT_TRUE(shell.process().waitForOutput(c.ready, 30s)) << shell.process().out() << shell.process().err();
    EXPECT_TRUE(accepts(port));
    if (c.bySignal) {
      shell.process().sendSignal(SIGTERM);
    } else {
      const auto window = session.waitForWindow(shell.process().pid());
      ASSERT_TRUE(window.has_value());
      ASSERT_TRUE(session.requestClose(*window));
    }
    const ProcessResult result = shell.process().wait(20s);
    EXPECT_EQ(result.status, 0) << result.err;
    // The process has ended by now, so a port that still accepted would mean that something else
    // held the socket.
    EXPECT_FALSE(accepts(port));
    const bool saysHeadless = result.err.find("corvanto: no display; running headless\n") != std::string::npos;
    // The notice must appear exactly when the case overrides DISPLAY, and must stay away when
    // there is a display.
    EXPECT_EQ(saysHeadless, c.environment.count("DISPLAY") == 1) << result.err;
  }
}

// With a display, a bundle that cannot run leaves a message in the window, not an empty one.
TEST(CorvantoWindowLifecycle, ABundleThatCannotRunIsExplainedInTheWindow) {
  GuiSession session;
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {"missing", {}, "corvanto: no bundle: main.jsbundle is missing"},
      {"broken", {"--bundle", kScripts + "/broken.js"}, "corvanto: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // start() does not fit either: it waits for a ready line, and these bundles do not get far
    // enough to print one.
    Shell shell(session, c.arguments);
    const auto window = session.waitForWindow(shell.process().pid());
    ASSERT_TRUE(window.has_value()) << shell.process().err();
    EXPECT_TRUE(shell.process().waitUntil(
        [&](const std::string&, const std::string& err) { return err.find(c.error) != std::string::npos; }, 10s))
        << shell.process().err();
    session.xdotool({"mousemove", "0", "0"});
    std::this_thread::sleep_for(500ms);
    const Geometry geometry = windowGeometry(session, *window);
    const Image screen = session.screenshot((session.scratch() / "message.png").string());
    int dark = 0;
    // Looks at every second pixel in both directions, a quarter of the window.
    for (int y = geometry.y; y < geometry.y + geometry.height; y += 2) {
      for (int x = geometry.x; x < geometry.x + geometry.width; x += 2) {
        const Image::Rgb pixel = screen.pixel(x, y);
        // The sum runs from 0 to 765. The light background, 250 in each channel, gives 750 and is
        // not counted; dark text is.
        if (pixel.r + pixel.g + pixel.b < 200) ++dark;
      }
    }
    EXPECT_GT(dark, 50) << "no text in the window";
    ASSERT_TRUE(session.requestClose(*window));
    // Closing the window works as usual, but the status is 1, so a caller can still tell that the
    // bundle did not run.
    EXPECT_EQ(shell.process().wait(20s).status, 1);
  }
}

}  // namespace
}  // namespace corvanto::testing
