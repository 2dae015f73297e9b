// relauncher PID NEW_BUNDLE OLD_BUNDLE
//
// Started by the running application when a new version is ready: waits until process PID has
// ended, then starts NEW_BUNDLE/bin/corvanto in a session of its own and exits. OLD_BUNDLE is the
// running bundle's path (percent-escaped); it is only logged. Nothing is deleted or moved.

#include "platform/foundation/Task.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kRefused = 2;
constexpr int kFailed = 1;

// A process id: plain decimal digits only (no sign, blank or hex), from 1 up to what pid_t holds.
std::optional<pid_t> parseProcessId(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(value);
}

bool isExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Blocks until the process has ended. A pidfd becomes readable when its process exits, so
// nothing polls on a timer; a process that is already gone needs no wait.
bool waitForExit(pid_t pid) {
  // glibc 2.36 declares pidfd_open without C++ linkage; the system call is the same.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    if (errno == ESRCH) return true;
    ::syslog(LOG_ERR, "cannot watch process %d: %s", pid, std::strerror(errno));
    return false;
  }
  pollfd watch{pidfd, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&watch, 1, -1)) < 0 && errno == EINTR) {
  }
  ::close(pidfd);
  if (ready < 0) {
    ::syslog(LOG_ERR, "waiting for process %d failed: %s", pid, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The lines also go to standard error: the relauncher has no window to show them in.
  ::openlog("corvanto-relauncher", LOG_PID | LOG_PERROR, LOG_USER);
  if (argc != 4) {
    ::syslog(LOG_ERR, "refused: expected 3 arguments (process id, new bundle, running bundle), got %d", argc - 1);
    return kRefused;
  }
  const std::string processText = argv[1];
  const std::string newBundle = argv[2];
  const std::string runningBundle = argv[3];

  const auto pid = parseProcessId(processText);
  if (!pid) {
    ::syslog(LOG_ERR, "refused: \"%s\" is not a process id", processText.c_str());
    return kRefused;
  }
  const std::string program = newBundle + "/bin/corvanto";
  if (!isExecutableFile(program)) {
    ::syslog(LOG_ERR, "refused: new bundle \"%s\" has no bin/corvanto", newBundle.c_str());
    return kRefused;
  }

  ::syslog(LOG_NOTICE, "waiting for process %d of %s to end", *pid, runningBundle.c_str());
  if (!waitForExit(*pid)) return kFailed;
  if (const auto error = corvanto::foundation::launchDetachedTask(program, {})) {
    ::syslog(LOG_ERR, "cannot start %s: %s", program.c_str(), std::strerror(static_cast<int>(error->code)));
    return kFailed;
  }
  ::syslog(LOG_NOTICE, "started %s", program.c_str());
  return 0;
}
