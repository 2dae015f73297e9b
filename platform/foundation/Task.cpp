/*
 * Starts other programs with posix_spawn and this process's environment. runCommand captures
 * standard output through a pipe and blocks until the program ends; launchDetachedTask returns at
 * once and leaves the wait to a thread of its own. Both build their arguments with argumentVector
 * and report a failed start as an Error that carries the errno value.
 */
#include "Task.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace corvanto::foundation {
namespace {

// Owns one descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  // Not copyable, since two owners would close the same number twice, and the second close could
  // hit a descriptor opened meanwhile.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

Error launchError(int code) { return Error{kTaskErrorDomain, code}; }

std::vector<char*> argumentVector(const std::string& launchPath, const std::vector<std::string>& arguments) {
  // The pointers borrow from launchPath and arguments, which must outlive the spawn call. The list
  // ends with the null pointer that exec requires.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launchPath.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

bool isValidUtf8(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t length;
    char32_t minimum;
    char32_t point;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { length = 2; minimum = 0x80; point = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { length = 3; minimum = 0x800; point = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { length = 4; minimum = 0x10000; point = c & 0x07; }
    else return false;
    if (i + length > n) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto continuation = static_cast<unsigned char>(bytes[i + k]);
      if ((continuation & 0xC0) != 0x80) return false;
      point = (point << 6) | (continuation & 0x3F);
    }
    // The minimum for each length rejects overlong forms: C0 AF decodes to 0x2F, below the 0x80
    // that two bytes must reach.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

CommandResult runCommand(const std::string& launchPath, const std::vector<std::string>& arguments) {
  CommandResult result;
  int pipeEnds[2];
  // Close-on-exec keeps both pipe ends out of the new program. The copy that dup2 makes on
  // standard output does not carry the flag and stays open there.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    result.error = launchError(errno);
    return result;
  }
  Descriptor readEnd(pipeEnds[0]);
  Descriptor writeEnd(pipeEnds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);

  std::vector<char*> argv = argumentVector(launchPath, arguments);
  pid_t pid = -1;
  // glibc's posix_spawn reports a failed exec as its own result, so a missing program never
  // leaves a child behind to wait for.
  const int spawnError = ::posix_spawn(&pid, launchPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Must close before the read loop: while this process holds a write end, read would never report
  // the end of the output.
  writeEnd.reset();
  if (spawnError != 0) {
    result.error = launchError(spawnError);
    return result;
  }
  result.launched = true;

  // Read to the end before waiting, so a program with more output than a pipe holds finishes.
  std::string output;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Output that is not valid UTF-8 is left out of the result, while launched stays true.
  if (isValidUtf8(output)) result.output = std::move(output);
  return result;
}

std::optional<Error> launchDetachedTask(const std::string& launchPath, const std::vector<std::string>& arguments) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the signal mask pass through exec, so both are reset and the program does
  // not inherit this process's choices.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The attributes set above take effect only through these flags. SETSID also gives the program a
  // session of its own, apart from this process's terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // Descriptors that are not close-on-exec (sockets of the media server among them) stay here.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Closes everything from descriptor 3 up; standard input, output and error remain shared.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<char*> argv = argumentVector(launchPath, arguments);
  pid_t pid = -1;
  const int spawnError = ::posix_spawn(&pid, launchPath.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawnError != 0) return launchError(spawnError);
  // The child may outlive every owner here; a waiter of its own keeps it from becoming a zombie.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // Says only that the program started; how it ends is not reported.
  return std::nullopt;
}

}  // namespace corvanto::foundation
