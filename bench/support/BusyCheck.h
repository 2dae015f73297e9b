#pragma once

#include <sys/types.h>

#include <chrono>

namespace corvanto::bench {

// Tells whether a process is still working: it used CPU since the last look (more than a clock
// tick), a thread of it waits for the disk (an fsync), or a child of it is running (a helper
// program it waits for). Work that only waits on a timer or the network goes unseen.
class BusyCheck {
 public:
  explicit BusyCheck(pid_t pid);
  // Looks at most every 100 ms, since scanning the processes costs; answers false between looks.
  bool busy();

 private:
  // The CPU time it and its ended children have used, in clock ticks; 0 when it cannot be read.
  long cpuTicks() const;
  bool hasThreadOnDisk() const;
  bool hasRunningChild() const;

  pid_t pid_;
  long ticks_;
  std::chrono::steady_clock::time_point lastLook_;
};

}  // namespace corvanto::bench
