#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvanto::testing {

struct ProcessResult {
  // The exit status, or -1 when the process ended by a signal or had to be killed.
  int status = -1;
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A child process with its standard output and error captured; killed when dropped.
class Subprocess {
 public:
  // `environment` entries are added to (or replace those of) this process's environment.
  explicit Subprocess(std::vector<std::string> argv, std::map<std::string, std::string> environment = {});
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  pid_t pid() const { return pid_; }
  void sendSignal(int signal);
  // Reads until standard output holds `text`; false when the time passes or the child ends first.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  // Reads until `done` answers true for what standard output and error hold so far.
  bool waitUntil(const std::function<bool(const std::string& out, const std::string& err)>& done,
                 std::chrono::milliseconds timeout);
  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }
  // Reads to the end and reaps the child; kills it when the time passes.
  ProcessResult wait(std::chrono::milliseconds timeout);

 private:
  bool pump(std::chrono::milliseconds slice);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  ProcessResult result_;
};

// This process's environment with `changes` added or replaced, as "KEY=value" entries.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes);

ProcessResult runProcess(std::vector<std::string> argv, std::map<std::string, std::string> environment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace corvanto::testing
