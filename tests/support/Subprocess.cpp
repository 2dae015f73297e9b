/*
 * Runs a child with posix_spawn and gathers its output and error through two pipes into result_.
 * The constructor starts the child, pump does one round of polling and reading, and the waiting
 * methods repeat pump until their condition holds, time runs out or both pipes have ended. A
 * descriptor of -1 marks a finished stream, and a pid_ of -1 means there is no child to signal.
 * wait reaps the child, so it comes last.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace corvanto::testing {

Subprocess::Subprocess(std::vector<std::string> argv, std::map<std::string, std::string> environment) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these ends out of other spawned programs, where a stray write end would
  // hold back the end of file. The copies that dup2 makes as 1 and 2 lack the flag and so reach
  // the child.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> envText = environmentWith(environment);
  std::vector<char*> envp;
  // These pointers lead into envText, which must stay alive and unchanged until posix_spawn has
  // returned; the same goes for args and argv.
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& text : argv) args.push_back(text.data());
  args.push_back(nullptr);

  const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  // The parent's own write ends are closed next, because a read reports end of file only when no
  // write end is left open.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
  // posix_spawn returns its error number, so errno is not consulted here.
  if (spawned != 0) {
    pid_ = -1;
    throw std::system_error(spawned, std::generic_category(), "posix_spawn " + argv[0]);
  }
}

Subprocess::~Subprocess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

void Subprocess::sendSignal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool Subprocess::pump(std::chrono::milliseconds slice) {
  // poll skips negative descriptors, so one finished stream does not stop the other from being
  // read.
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  // True means a stream was still open, not that anything was read.
  if (::poll(fds, 2, static_cast<int>(slice.count())) <= 0) return true;
  int* descriptors[2] = {&outFd_, &errFd_};
  std::string* sinks[2] = {&result_.out, &result_.err};
  for (int i = 0; i < 2; ++i) {
    // A hangup can arrive without POLLIN, and the read that then returns 0 is what leads to
    // closing the stream.
    if (*descriptors[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t count = ::read(*descriptors[i], buffer, sizeof buffer);
    if (count > 0) {
      sinks[i]->append(buffer, static_cast<size_t>(count));
    } else {
      ::close(*descriptors[i]);
      *descriptors[i] = -1;
    }
  }
  return true;
}

bool Subprocess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  return waitUntil([&](const std::string& out, const std::string&) { return out.find(text) != std::string::npos; },
                   timeout);
}

bool Subprocess::waitUntil(const std::function<bool(const std::string&, const std::string&)>& done,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so output already gathered succeeds even with a
  // timeout of zero.
  while (!done(result_.out, result_.err)) {
    if (std::chrono::steady_clock::now() >= deadline || (outFd_ < 0 && errFd_ < 0)) return false;
    pump(std::chrono::milliseconds(50));
  }
  return true;
}

ProcessResult Subprocess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while ((outFd_ >= 0 || errFd_ >= 0) && std::chrono::steady_clock::now() < deadline) {
    pump(std::chrono::milliseconds(50));
  }
  if (outFd_ >= 0 || errFd_ >= 0) {
    result_.timedOut = true;
    ::kill(pid_, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // After a timeout the status stays -1, even if the child had exited by itself before the kill.
  if (WIFEXITED(status) && !result_.timedOut) result_.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    // Splits at the first equals sign: "A=b=c" gives key A and value "b=c".
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : changes) merged[key] = value;
  std::vector<std::string> entries;
  for (const auto& [key, value] : merged) entries.push_back(key + "=" + value);
  return entries;
}

ProcessResult runProcess(std::vector<std::string> argv, std::map<std::string, std::string> environment,
                         std::chrono::milliseconds timeout) {
  Subprocess process(std::move(argv), std::move(environment));
  return process.wait(timeout);
}

}  // namespace corvanto::testing
