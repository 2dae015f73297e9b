#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvanto::bench {

// The median of a run's samples.
double median(std::vector<double> values);

// VmRSS of a live process, in MB; 0 when it cannot be read.
double residentMb(pid_t pid);

// Watches a display for drawing: every top-level window created after restart() gets a damage
// object, so each frame drawn into it shows as an event. Meant for a session without a window
// manager, where every top-level window is the program's own.
class FrameWatch {
 public:
  using WallClock = std::chrono::system_clock;

  explicit FrameWatch(const std::string& display);
  ~FrameWatch();
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // Forgets the windows watched so far and what X reported about them: call it before
  // starting the program to watch.
  void restart();
  // Handles what X has reported since the last call; answers when each frame was seen here.
  std::vector<WallClock::time_point> poll();
  // Waits for the first frame of a window created since restart(); false on time-out. The
  // window stays watched.
  bool waitForFirstFrame(std::chrono::seconds timeout);
  // Waits until no frame has been drawn for `quiet` and, when `worker` is given, that process has
  // not been busy meanwhile (see BusyCheck); false when it was still going on at `timeout`.
  bool waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, pid_t worker = 0);
  // Also notes when X delivers a key press to this window (the focused one): keys sent by another
  // program then get a time on the same clock as the frames. Through XInput 2, as GTK 4 takes
  // its keys, and then X hands no core key events to the window's other clients.
  void watchKeyPresses(Window window);
  // The key presses noted since the last call.
  std::vector<WallClock::time_point> takeKeyPresses();

 private:
  Display* x_;
  int damageEvent_ = 0;
  int damageError_ = 0;
  int inputOpcode_ = -1;
  std::vector<Damage> damages_;
  std::vector<WallClock::time_point> keyPresses_;
};

}  // namespace corvanto::bench
