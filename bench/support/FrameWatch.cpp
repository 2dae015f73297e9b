/*
 * Times drawing and key presses on an X display as a client of its own. The root window reports
 * each new top-level window, poll() attaches a damage object to it, and later damage events become
 * frame times. Both waiting methods are loops around poll(), which is also what notes key presses,
 * so these gather only while one of the three is being called. restart() comes before the program
 * is started, since it throws away queued events.
 */
#include "FrameWatch.h"

#include "BusyCheck.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace corvanto::bench {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
  return values[values.size() / 2];
}

double residentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives the figure in kB, and std::stod stops at the unit: "204800 kB" becomes 200.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

FrameWatch::FrameWatch(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
  if (!x_ || !XDamageQueryExtension(x_, &damageEvent_, &damageError_)) {
    if (x_) XCloseDisplay(x_);
    throw std::runtime_error("no X DAMAGE extension on " + display);
  }
  int inputEvent = 0, inputError = 0, major = 2, minor = 0;
  if (!XQueryExtension(x_, "XInputExtension", &inputOpcode_, &inputEvent, &inputError) ||
      XIQueryVersion(x_, &major, &minor) != Success) {
    XCloseDisplay(x_);
    throw std::runtime_error("no XInput 2 on " + display);
  }
  // A window may be gone before its damage object is made or dropped: no reason to stop.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // On the root window this mask reports the creation of its direct children, the top-level
  // windows.
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
}

FrameWatch::~FrameWatch() {
  restart();
  XCloseDisplay(x_);
}

void FrameWatch::restart() {
  for (Damage damage : damages_) XDamageDestroy(x_, damage);
  damages_.clear();
  keyPresses_.clear();
  // True discards every event still queued. A window created before this point would lose its
  // CreateNotify and never be watched.
  XSync(x_, True);
}

std::vector<FrameWatch::WallClock::time_point> FrameWatch::poll() {
  std::vector<WallClock::time_point> frames;
  while (XPending(x_)) {
    XEvent event;
    XNextEvent(x_, &event);
    if (event.type == CreateNotify) {
      damages_.push_back(XDamageCreate(x_, event.xcreatewindow.window, XDamageReportNonEmpty));
    } else if (event.type == damageEvent_ + XDamageNotify) {
      // Emptying the damage makes the next drawing report again.
      XDamageSubtract(x_, reinterpret_cast<XDamageNotifyEvent&>(event).damage, None, None);
      // The time is when the event is handled here, so a caller that polls rarely gets late times.
      frames.push_back(WallClock::now());
    } else if (event.type == GenericEvent && event.xcookie.extension == inputOpcode_ &&
               event.xcookie.evtype == XI_KeyPress) {
      keyPresses_.push_back(WallClock::now());
    }
  }
  return frames;
}

bool FrameWatch::waitForFirstFrame(std::chrono::seconds timeout) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!poll().empty()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

bool FrameWatch::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, pid_t worker) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Quiet is counted from the call at the earliest, so even an idle screen takes the full `quiet`.
  auto lastActivity = std::chrono::steady_clock::now();
  std::optional<BusyCheck> check;
  if (worker > 0) check.emplace(worker);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool drew = !poll().empty();
    // BusyCheck looks only every 100 ms, so a `quiet` shorter than that can pass before the worker
    // is looked at once.
    if (drew || (check && check->busy())) lastActivity = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - lastActivity >= quiet) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

void FrameWatch::watchKeyPresses(Window window) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_KeyPress);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(x_, window, &mask, 1);
  XSync(x_, False);
}

std::vector<FrameWatch::WallClock::time_point> FrameWatch::takeKeyPresses() {
  // Does not poll: presses still queued at the X connection come only after the next poll().
  return std::exchange(keyPresses_, {});
}

}  // namespace corvanto::bench
