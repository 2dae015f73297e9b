/*
 * Starts a program through a small shell command that sends its output to two files, and lets the
 * caller read these, check for the end and stop it. The process is started by the constructor's
 * last initializer, when the name and both paths are already set.
 */
#include "MeasuredProgram.h"

#include "tests/support/TempDirectory.h"

#include <sys/wait.h>

#include <csignal>
#include <stdexcept>

namespace corvanto::bench {

std::vector<std::string> MeasuredProgram::redirected(const std::filesystem::path& folder, std::vector<std::string> argv) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / "printed.txt");
  std::filesystem::remove(folder / "errors.txt");
  // The shell execs the program, so it keeps the pid that was started.
  std::vector<std::string> command = {"/bin/sh", "-c", "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"",
                                      "sh", (folder / "printed.txt").string(), (folder / "errors.txt").string()};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

MeasuredProgram::MeasuredProgram(const std::filesystem::path& folder, std::vector<std::string> argv,
                                 std::map<std::string, std::string> environment)
    : name_(argv.at(0)),
      out_(folder / "printed.txt"),
      err_(folder / "errors.txt"),
      process_(redirected(folder, std::move(argv)), std::move(environment)) {}

std::string MeasuredProgram::printed() const { return testing::readFile(out_); }

std::string MeasuredProgram::errors() const { return testing::readFile(err_); }

bool MeasuredProgram::ended() const {
  // WNOWAIT leaves the exit status for the later wait. With WNOHANG, waitid also returns 0 while
  // the program runs, but then si_pid stays 0.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid();
}

void MeasuredProgram::fail(const std::string& what) const {
  throw std::runtime_error(name_ + ": " + what + "\nprinted:\n" + printed() + "\nerrors:\n" + errors());
}

void MeasuredProgram::stop(std::chrono::milliseconds timeout) {
  process_.sendSignal(SIGTERM);
  process_.wait(timeout);
}

}  // namespace corvanto::bench
