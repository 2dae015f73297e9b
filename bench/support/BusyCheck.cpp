/*
 * Judges from /proc whether a process is at work, by three signs tried from cheap to costly: CPU
 * time, threads in disk sleep, then a scan of all processes for its children. The object keeps the
 * CPU count of the last time it saw use, and the time of its last look.
 */
#include "BusyCheck.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvanto::bench {
namespace {

// The fields of /proc/PID/stat after the command name, which may hold spaces and parentheses:
// the first of them is field 3 (the state).
std::istringstream statFields(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  std::string text;
  std::getline(in, text);
  const auto close = text.rfind(')');
  // A file that could not be read gives an empty stream; extractions from it fail and leave the
  // callers' initial values in place.
  return std::istringstream(close == std::string::npos ? "" : text.substr(close + 1));
}

}  // namespace

// cpuTicks() reads pid_, so pid_ has to stay declared before ticks_.
BusyCheck::BusyCheck(pid_t pid) : pid_(pid), ticks_(cpuTicks()), lastLook_(std::chrono::steady_clock::now()) {}

bool BusyCheck::busy() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastLook_ < std::chrono::milliseconds(100)) return false;
  lastLook_ = now;
  const long ticks = cpuTicks();
  const bool used = ticks > ticks_ + 1;
  // The baseline moves only when use was seen, so slow work adds up: from 100, a look at 101 says
  // no and one at 102 says yes.
  if (used) ticks_ = ticks;
  return used || hasThreadOnDisk() || hasRunningChild();
}

long BusyCheck::cpuTicks() const {
  auto fields = statFields("/proc/" + std::to_string(pid_) + "/stat");
  std::string skipped;
  // Fields 3 to 13 come first; utime, stime, cutime and cstime are fields 14 to 17.
  for (int field = 3; field <= 13; ++field) fields >> skipped;
  long user = 0, system = 0, childrenUser = 0, childrenSystem = 0;
  fields >> user >> system >> childrenUser >> childrenSystem;
  return user + system + childrenUser + childrenSystem;
}

bool BusyCheck::hasThreadOnDisk() const {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
    std::string state;
    statFields(entry.path() / "stat") >> state;
    if (state == "D") return true;
  }
  return false;
}

bool BusyCheck::hasRunningChild() const {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto fields = statFields(entry.path() / "stat");
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    // A zombie has finished and only waits to be reaped. Grandchildren do not count, as only the
    // direct parent is compared.
    if (parent == pid_ && state != "Z") return true;
  }
  return false;
}

}  // namespace corvanto::bench
