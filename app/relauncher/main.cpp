// relauncher PID NEW_BUNDLE OLD_BUNDLE
//
// Started by the running application when a new version is ready: waits until process PID has
// ended, then starts NEW_BUNDLE/bin/corvanto in a session of its own and exits. OLD_BUNDLE is
// the running bundle's path (percent-escaped); it is only logged. Nothing is deleted or moved.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>

extern char** environ;

namespace {

constexpr int kRefused = 2;
constexpr int kFailed = 1;

// Plain decimal digits only: no sign, no blanks, no hex, within pid_t.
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

// Starts the program in a new session with default signal dispositions and an empty signal
// mask, so nothing the old process ignored or blocked carries over.
bool startDetached(const std::string& program) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t child = -1;
  const int failure = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    ::syslog(LOG_ERR, "cannot start %s: %s", program.c_str(), std::strerror(failure));
    return false;
  }
  ::syslog(LOG_NOTICE, "started %s as process %d", program.c_str(), child);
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
    ::syslog(LOG_ERR, "refused: process id \"%s\" is not a number", processText.c_str());
    return kRefused;
  }
  const std::string program = newBundle + "/bin/corvanto";
  if (!isExecutableFile(program)) {
    ::syslog(LOG_ERR, "refused: new bundle \"%s\" has no bin/corvanto", newBundle.c_str());
    return kRefused;
  }

  ::syslog(LOG_NOTICE, "waiting for process %d of %s to end", *pid, runningBundle.c_str());
  if (!waitForExit(*pid)) return kFailed;
  return startDetached(program) ? 0 : kFailed;
}
