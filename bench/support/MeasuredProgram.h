#pragma once

#include "tests/support/Subprocess.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvanto::bench {

// A program under measurement. Its standard output and error go to files in `folder`, so that a
// measuring loop reads what it printed when it wants to, and no pipe fills up meanwhile.
class MeasuredProgram {
 public:
  MeasuredProgram(const std::filesystem::path& folder, std::vector<std::string> argv,
                  std::map<std::string, std::string> environment);
  MeasuredProgram(const MeasuredProgram&) = delete;
  MeasuredProgram& operator=(const MeasuredProgram&) = delete;

  pid_t pid() const { return process_.pid(); }
  // What it has written to standard output (error) so far.
  std::string printed() const;
  std::string errors() const;
  // Whether it has ended (it is not reaped: stop() does that).
  bool ended() const;
  // Throws a std::runtime_error that says what went wrong, with what the program printed.
  [[noreturn]] void fail(const std::string& what) const;
  // SIGTERM, then waits for it; killed when it takes longer than `timeout`.
  void stop(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  // Makes the folder, drops an earlier run's output from it and answers the command that runs
  // `argv` with its output there.
  static std::vector<std::string> redirected(const std::filesystem::path& folder, std::vector<std::string> argv);

  std::string name_;
  std::filesystem::path out_;
  std::filesystem::path err_;
  testing::Subprocess process_;
};

}  // namespace corvanto::bench
