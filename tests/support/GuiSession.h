#pragma once

#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::testing {

// A screenshot as 8-bit RGB rows, top row first.
struct Image {
  struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
  };

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // A rectangle of pixels, right and bottom edges excluded.
  struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  Rgb pixel(int x, int y) const;
  // Whether every channel is within `tolerance` of the expected colour.
  static bool near(Rgb actual, Rgb expected, int tolerance = 8);
  // The mean of the three channels.
  static int brightness(Rgb pixel) { return (pixel.r + pixel.g + pixel.b) / 3; }
  // The middle of the pixels of the area that match, every `step`th on both axes; none when
  // fewer than `fewest` do.
  std::optional<std::pair<int, int>> centreOf(const std::function<bool(Rgb)>& matches, Area area, int fewest,
                                              int step = 1) const;
  // How many pixels of the area match, every `step`th on both axes.
  int countOf(const std::function<bool(Rgb)>& matches, Area area, int step = 1) const;
};

// The theme's selection colour: Adwaita's blue, #3584e4 when light and #15539e when dark.
inline bool isAccent(Image::Rgb p) { return p.b > 140 && p.r < 130 && p.b - p.r > 90; }

// A private desktop for one test: Xvfb on a display it picks itself, a session bus, openbox
// with no key bindings and, when asked, xcompmgr; HOME and the XDG folders point into a fresh
// temporary folder. Programs started with environment() live inside it. Everything is ended by
// pid and removed when the session is dropped.
class GuiSession {
 public:
  // A window's place and size on the screen, as the X server has them.
  struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
  };

  struct Options {
    bool windowManager = true;
    bool compositor = false;
    int width = 1280;
    int height = 800;
  };

  GuiSession();
  explicit GuiSession(Options options);
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

  const std::string& display() const { return display_; }
  const std::filesystem::path& home() const { return home_; }
  // A folder for the test's own files, removed with the session.
  const std::filesystem::path& scratch() const { return scratch_; }
  // The programs the session runs: the X server, the bus, the window manager, the compositor.
  std::vector<pid_t> programs() const;
  // DISPLAY, HOME, XDG_*, the session bus, and the GTK settings every test wants: no
  // accessibility bus, the cairo renderer, settings in memory instead of dconf.
  std::map<std::string, std::string> environment() const;

  // Runs a program inside the session and waits for it.
  ProcessResult run(std::vector<std::string> argv, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Runs xdotool with these arguments; answers its standard output without the last newline,
  // or nothing when it failed.
  std::optional<std::string> xdotool(std::vector<std::string> arguments,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // The first visible window of this process, once it is mapped.
  std::optional<std::string> waitForWindow(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // The window's geometry; nothing when xdotool cannot tell.
  std::optional<Geometry> windowGeometry(const std::string& window) const;
  // Asks the window to close as a window manager does for Alt+F4 (WM_DELETE_WINDOW).
  bool requestClose(const std::string& window) const;
  // The whole screen as the compositor shows it; also written as PNG to `pngPath` when given.
  Image screenshot(const std::string& pngPath = "") const;

 private:
  struct Daemon {
    pid_t pid = -1;
    std::string name;
  };

  // Starts a program whose output goes to a log file in the scratch folder; `reportFd`, when
  // not -1, is passed to it as descriptor 3.
  Daemon startDaemon(const std::string& name, std::vector<std::string> argv, int reportFd = -1);
  static std::string readReport(int fd, const std::string& what, std::chrono::milliseconds timeout);
  void startWindowManager();
  void startCompositor();
  bool waitUntilRootHas(const std::string& what, std::chrono::milliseconds timeout) const;
  void stopAll();

  Options options_;
  TempDirectory folder_;
  std::filesystem::path home_;
  std::filesystem::path scratch_;
  std::string display_;
  std::string busAddress_;
  std::vector<Daemon> daemons_;
};

}  // namespace corvanto::testing
