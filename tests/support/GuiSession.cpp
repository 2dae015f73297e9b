/*
 * Runs a private X session for tests: Xvfb and a D-Bus session bus, plus openbox and xcompmgr when
 * the options ask for them, with their files under one folder. The constructor starts the programs
 * in order of dependence and waits for a sign of life from one before starting the next: the first
 * two report through a pipe, the others leave a mark on the X server. display_ and busAddress_ are
 * filled on the way, and environment() hands them to whatever starts later. Window searches, input
 * and screenshots run command-line tools in that environment, while a few requests go straight
 * through Xlib. daemons_ keeps the children in start order, which stopAll() walks backwards.
 */
#include "GuiSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace corvanto::testing {
namespace {

using namespace std::chrono_literals;

// openbox with the stock mouse bindings that focus and raise a clicked window, and no key
// bindings at all: its defaults grab Super and Alt combinations the tests press.
constexpr const char* kOpenboxConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// An Xlib connection for the few questions xprop cannot answer (who owns a selection).
class XConnection {
 public:
  // A display that cannot be opened leaves a null pointer; the queries then answer false, so a
  // caller that polls runs into its own deadline.
  explicit XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~XConnection() {
    if (display_) XCloseDisplay(display_);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool selectionOwned(const std::string& selection) const {
    if (!display_) return false;
    // With False, XInternAtom creates a name the server has not met yet, so asking before the
    // owner has started simply finds no owner.
    return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
  }
  bool rootHasProperty(const std::string& name) const {
    if (!display_) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for a single 32-bit unit of whatever type there is, enough to tell that the property
    // exists. A missing one also returns Success, but with type None, hence the three-part test
    // below.
    const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, name.c_str(), False),
                                          0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data);
    if (data) XFree(data);
    return status == Success && type != None && items > 0;
  }

 private:
  Display* display_;
};

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// True once the child has exited, and that answer also reaps it. Asked again for the same pid,
// waitpid fails and the result is false, so a caller must stop at the first true.
bool ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

Image::Rgb Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("pixel outside the image");
  // Rows are packed without padding, three bytes to a pixel: in an image 100 wide, pixel (5, 2)
  // starts at (2 * 100 + 5) * 3 = 615. The cast comes first so that the product is not computed in
  // int.
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// Averages the positions of the matching pixels on a grid of the given step; matches at x = 10, 12
// and 14 give 12. The area's right and bottom edges are excluded, and an area reaching outside the
// image throws from pixel(). step must be positive for the loops to advance, and fewest at least 1
// so that the division has a match to divide by. The centre of a ring or of scattered matches need
// not match itself.
std::optional<std::pair<int, int>> Image::centreOf(const std::function<bool(Rgb)>& matches, Area area, int fewest,
                                                   int step) const {
  long sumX = 0, sumY = 0, count = 0;
  for (int y = area.top; y < area.bottom; y += step) {
    for (int x = area.left; x < area.right; x += step) {
      if (!matches(pixel(x, y))) continue;
      sumX += x;
      sumY += y;
      ++count;
    }
  }
  if (count < fewest) return std::nullopt;
  return std::make_pair(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
}

// Counts samples, not the surface they stand for: step 2 over a 10 by 10 area looks at 25 pixels,
// so thresholds must be chosen for the step in use.
int Image::countOf(const std::function<bool(Rgb)>& matches, Area area, int step) const {
  int count = 0;
  for (int y = area.top; y < area.bottom; y += step) {
    for (int x = area.left; x < area.right; x += step) count += matches(pixel(x, y));
  }
  return count;
}

// Each channel is compared by itself and the limit is included: with tolerance 10, 250 is near 240
// and 251 is not.
bool Image::near(Rgb actual, Rgb expected, int tolerance) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

GuiSession::GuiSession() : GuiSession(Options{}) {}

GuiSession::GuiSession(Options options)
    : options_(options), home_(folder_.path() / "home"), scratch_(folder_.path() / "scratch") {
  // These must exist before the first daemon starts: logs go to scratch and the bus puts its
  // socket in runtime.
  for (const char* folder : {"home", "scratch", "config", "data", "cache", "state", "runtime"}) {
    std::filesystem::create_directories(folder_.path() / folder);
  }
  ::chmod((folder_.path() / "runtime").c_str(), 0700);
  try {
    int report[2];
    // Close-on-exec keeps both ends out of the started program, apart from the copy startDaemon
    // places at descriptor 3. Once the parent has closed its write end too, a daemon that dies
    // early shows up as end of file instead of a long wait.
    if (::pipe2(report, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    const std::string geometry =
        std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24";
    // With -displayfd Xvfb picks a free display number itself and writes it to descriptor 3, so
    // sessions running side by side do not compete for one.
    startDaemon("Xvfb", {"/usr/bin/Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", geometry},
                report[1]);
    ::close(report[1]);
    // Appended rather than ":" + ..., which GCC 12 at -O3 misreads as an overlapping copy.
    display_ = ":";
    display_ += readReport(report[0], "Xvfb's display number", 20s);
    ::close(report[0]);

    if (::pipe2(report, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    // --nofork keeps the bus in the process that was forked here, so the pid recorded in daemons_
    // is the one to stop.
    startDaemon("dbus-daemon",
                {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                 "--address=unix:path=" + (folder_.path() / "runtime" / "bus").string(), "--print-address=3"},
                report[1]);
    ::close(report[1]);
    busAddress_ = readReport(report[0], "the session bus address", 20s);
    ::close(report[0]);

    if (options_.windowManager) startWindowManager();
    if (options_.compositor) startCompositor();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the daemons already
    // started have to be stopped here.
    stopAll();
    throw;
  }
}

GuiSession::~GuiSession() { stopAll(); }

// The display and bus address are those known at the time of the call, so a copy taken during
// construction can lack them. The x11 backend keeps GTK on this X server even when the tests are
// run from a Wayland desktop, and the memory backend keeps settings from being stored.
std::map<std::string, std::string> GuiSession::environment() const {
  const auto& root = folder_.path();
  return {
      {"DISPLAY", display_},
      {"WAYLAND_DISPLAY", ""},
      {"GDK_BACKEND", "x11"},
      {"HOME", home_.string()},
      {"XDG_CONFIG_HOME", (root / "config").string()},
      {"XDG_DATA_HOME", (root / "data").string()},
      {"XDG_CACHE_HOME", (root / "cache").string()},
      {"XDG_STATE_HOME", (root / "state").string()},
      {"XDG_RUNTIME_DIR", (root / "runtime").string()},
      {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
      {"GTK_A11Y", "none"},
      {"NO_AT_BRIDGE", "1"},
      {"GSK_RENDERER", "cairo"},
      // Drawn by cairo, the session has no use for GL, and Debian 12's Mesa software driver
      // leaks at unload, where LeakSanitizer can name no frame to set it aside.
      {"GDK_DEBUG", "gl-disable"},
      {"GSETTINGS_BACKEND", "memory"},
  };
}

ProcessResult GuiSession::run(std::vector<std::string> argv, std::chrono::milliseconds timeout) const {
  return runProcess(std::move(argv), environment(), timeout);
}

std::optional<std::string> GuiSession::xdotool(std::vector<std::string> arguments,
                                               std::chrono::milliseconds timeout) const {
  // Built in order rather than inserted at the front, which GCC 12 misreads as an overflow.
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
  const auto result = run(std::move(argv), timeout);
  // Failure gives nullopt, while success without output gives an empty string; callers that need a
  // window id check for both.
  if (result.status != 0) return std::nullopt;
  std::string out = result.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The search goes by the process id a window declares for itself, and the first of several matches
// is taken. The deadline is checked only between searches, so one slow search can overrun it, and
// a zero timeout returns without searching.
std::optional<std::string> GuiSession::waitForWindow(pid_t pid, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto found = xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}, 5s);
    if (found && !found->empty()) return found->substr(0, found->find('\n'));
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

std::optional<GuiSession::Geometry> GuiSession::windowGeometry(const std::string& window) const {
  const auto shell = xdotool({"getwindowgeometry", "--shell", window});
  if (!shell) return std::nullopt;
  Geometry geometry;
  std::istringstream lines(*shell);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    // Lines look like "X=120"; names other than these four are skipped.
    int* field = name == "X" ? &geometry.x : name == "Y" ? &geometry.y : name == "WIDTH" ? &geometry.width
                 : name == "HEIGHT" ? &geometry.height : nullptr;
    if (field) *field = std::stoi(line.substr(equals + 1));
  }
  if (geometry.x < 0 || geometry.y < 0 || geometry.width < 0 || geometry.height < 0) return std::nullopt;
  return geometry;
}

// Sends the message a window manager sends when its close button is pressed, so it also works in a
// session without one. The id is decimal text, as xdotool prints it. True means the event was
// sent, not that the window has closed: the program decides that.
bool GuiSession::requestClose(const std::string& window) const {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
  // Closing the connection also flushes it, which is what delivers the queued event to the server.
  XCloseDisplay(x);
  return sent;
}

Image GuiSession::screenshot(const std::string& pngPath) const {
  // Without a path the picture goes to one scratch file, which the next such call overwrites.
  const std::string path = pngPath.empty() ? (scratch_ / "screen.png").string() : pngPath;
  const auto taken = run({"/usr/bin/import", "-window", "root", path});
  if (taken.status != 0) throw std::runtime_error("import failed: " + taken.err);
  const auto converted = run({"/usr/bin/convert", path, "-depth", "8", "ppm:-"});
  if (converted.status != 0) throw std::runtime_error("convert failed: " + converted.err);

  // A binary PPM: "P6", width, height, maximum value, one whitespace byte, then the samples.
  std::istringstream header(converted.out);
  std::string magic;
  int maximum = 0;
  Image image;
  header >> magic >> image.width >> image.height >> maximum;
  if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0) {
    throw std::runtime_error("not an 8-bit PPM screenshot");
  }
  // The stream stops right after the maximum value, on the one separating byte. For "P6\n1280
  // 800\n255\n" that is offset 15, so the samples start at 16.
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  const size_t size = static_cast<size_t>(image.width) * image.height * 3;
  if (converted.out.size() < start + size) throw std::runtime_error("short PPM screenshot");
  image.rgb.assign(converted.out.begin() + start, converted.out.begin() + start + size);
  return image;
}

// Forks a program with its output appended to a log in scratch. A reportFd of zero or more becomes
// the child's descriptor 3; the parent's copy stays the caller's to close. A failed exec is not
// reported here: the child exits with 127, and the caller notices when the awaited sign does not
// come.
GuiSession::Daemon GuiSession::startDaemon(const std::string& name, std::vector<std::string> argv, int reportFd) {
  const std::string log = (scratch_ / (name + ".log")).string();
  // All strings and pointer arrays are built before the fork, because the child may not allocate.
  // The pointers refer into envText and argv, so neither may change until then.
  std::vector<std::string> envText =
      environmentWith(display_.empty() ? std::map<std::string, std::string>{} : environment());
  std::vector<char*> envp;
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& text : argv) args.push_back(text.data());
  args.push_back(nullptr);

  // Taken before the fork so the child can tell whether its parent died before prctl took effect,
  // when no signal would follow. The kernel ties that signal to the forking thread, so a session
  // must be created on a thread that outlives it.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork " + argv[0]);
  if (pid == 0) {
    // Only async-signal-safe calls until exec. The daemon dies with the test process, so a
    // test that crashes or is killed leaves no X server or bus behind.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) ::_exit(127);
    // dup2 onto the same number does nothing and would leave close-on-exec set, so a descriptor
    // that is already 3 has the flag cleared instead. Any other is copied to 3, and the copy
    // starts without the flag.
    if (reportFd == 3 ? ::fcntl(3, F_SETFD, 0) < 0 : reportFd >= 0 && ::dup2(reportFd, 3) < 0) ::_exit(127);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  // Recorded before any report is awaited, so stopAll() also reaches a daemon that never answers.
  daemons_.push_back({pid, name});
  return daemons_.back();
}

std::string GuiSession::readReport(int fd, const std::string& what, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    // Recomputed each round, so an answer arriving in pieces cannot stretch the total wait beyond
    // the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd poll{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&poll, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("no answer with " + what);
    }
    char buffer[256];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // Zero bytes means that no write end is open any more, which depends on the caller having
    // closed its own.
    if (count <= 0) throw std::runtime_error("the program ended before it gave " + what);
    text.append(buffer, static_cast<size_t>(count));
  }
  return text.substr(0, text.find('\n'));
}

void GuiSession::startWindowManager() {
  const auto configuration = folder_.path() / "config" / "openbox" / "rc.xml";
  writeFile(configuration, kOpenboxConfiguration);
  startDaemon("openbox", {"/usr/bin/openbox", "--sm-disable", "--config-file", configuration.string()});
  // openbox sets this root property once it manages the screen; waiting for it keeps tests from
  // opening windows too early.
  if (!waitUntilRootHas("_NET_SUPPORTING_WM_CHECK", 20s)) throw std::runtime_error("openbox did not start");
}

void GuiSession::startCompositor() {
  startDaemon("xcompmgr", {"/usr/bin/xcompmgr", "-n"});
  XConnection connection(display_);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // A compositor claims this selection for the screen it serves, here screen 0, the one Xvfb was
  // given.
  while (!connection.selectionOwned("_NET_WM_CM_S0")) {
    if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("xcompmgr did not start");
    std::this_thread::sleep_for(20ms);
  }
}

bool GuiSession::waitUntilRootHas(const std::string& what, std::chrono::milliseconds timeout) const {
  XConnection connection(display_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The property is looked up before the clock, so even a zero timeout checks once.
  while (!connection.rootHasProperty(what)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::vector<pid_t> GuiSession::programs() const {
  std::vector<pid_t> pids;
  for (const Daemon& daemon : daemons_) pids.push_back(daemon.pid);
  return pids;
}

void GuiSession::stopAll() {
  // Last started first: the compositor and window manager before the X server they use.
  for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon) {
    ::kill(daemon->pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // Each daemon gets three seconds to exit by itself; after SIGKILL the blocking wait reaps it,
    // so no zombie remains.
    while (!ended(daemon->pid)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(daemon->pid, SIGKILL);
        ::waitpid(daemon->pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  // Emptying the list makes a second call harmless: the pids are reaped and may by then belong to
  // other processes.
  daemons_.clear();
}

}  // namespace corvanto::testing
