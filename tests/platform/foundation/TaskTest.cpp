/*
 * Checks running programs in two ways: runCommand, which waits and returns the output as text, and
 * launchDetachedTask, which returns while the program still runs. Both report a failed launch as
 * an error with a domain and a code. The UTF-8 check is tested here too, as output that is not
 * valid UTF-8 is returned as no text. The programs are real system commands, so the tests need a
 * Linux system with /proc.
 */
#include "platform/foundation/Task.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace corvanto::foundation {
namespace {

TEST(RunCommand, CapturesStandardOutput) {
  const auto result = runCommand("/bin/echo", {"-n", "tcp:8080", "a b"});
  EXPECT_TRUE(result.launched);
  EXPECT_EQ(result.output, "tcp:8080 a b");
  EXPECT_FALSE(result.error.has_value());
}

TEST(RunCommand, EmptyOutputIsEmptyTextNotAbsent) {
  const auto result = runCommand("/bin/true", {});
  EXPECT_TRUE(result.launched);
  EXPECT_EQ(result.output, "");
}

// If the parent waited for the exit before reading, the child would block on a full pipe and
// neither would go on. Zero bytes are valid UTF-8, so the output still counts as text.
TEST(RunCommand, OutputFarLargerThanAPipeDoesNotBlock) {
  // 8 MiB, more than a hundred times what a pipe holds.
  const auto result = runCommand("/usr/bin/head", {"-c", "8388608", "/dev/zero"});
  ASSERT_TRUE(result.output.has_value());
  EXPECT_EQ(result.output->size(), 8388608u);
}

TEST(RunCommand, NonUtf8OutputGivesNoText) {
  // printf turns the octal escapes into the bytes FF and FE, which UTF-8 never uses. The valid
  // "ok" before them is given up as well, but the launch still counts as done.
  const auto result = runCommand("/usr/bin/printf", {"ok\\377\\376"});
  EXPECT_TRUE(result.launched);
  EXPECT_FALSE(result.output.has_value());
}

TEST(RunCommand, MissingOrUnrunnableProgramReportsTheLaunchError) {
  // A missing file, a file that is not executable and a directory all fail before any program
  // runs, so there is an error and no output, not even an empty one.
  for (const char* path : {"/usr/sbin/lsof-not-here", "/etc/hostname", "/tmp"}) {
    const auto result = runCommand(path, {"-i", "tcp:1"});
    EXPECT_FALSE(result.launched) << path;
    ASSERT_TRUE(result.error.has_value()) << path;
    EXPECT_EQ(result.error->domain, kTaskErrorDomain);
    EXPECT_NE(result.error->code, 0);
    EXPECT_FALSE(result.output.has_value());
  }
}

TEST(Utf8, AcceptsWellFormedAndRefusesMalformed) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xBC", true},
      {"\xF0\x9F\x8E\xAC", true},
      {"\xC3", false},
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(LaunchDetachedTask, RunsTheProgramInASessionOfItsOwnWithoutWaitingForIt) {
  // The shell receives this path as $0 and the descriptor number as $1. It tests the descriptor
  // before "set" replaces $1 with the fields of its stat file, of which 1, 4 and 6 are the
  // process, parent and session ids. The final rename makes the marker appear only when complete.
  const std::string marker = std::filesystem::temp_directory_path() / ("detached-task-" + std::to_string(::getpid()));
  // A descriptor without close-on-exec, such as a listening socket, is not passed on.
  const int inherited = ::open("/dev/null", O_RDONLY);
  // The program reports its own session, its parent and whether it holds that descriptor,
  // only after this call has returned.
  const auto error = launchDetachedTask(
      "/bin/sh", {"-c", "sleep 0.3; held=no; [ -e /proc/$$/fd/$1 ] && held=yes; set -- $(cat /proc/$$/stat); "
                        "echo \"$1 $4 $6 $held\" > \"$0.part\"; mv \"$0.part\" \"$0\"",
                  marker, std::to_string(inherited)});
  ::close(inherited);
  ASSERT_FALSE(error.has_value());
  // The program sleeps 0.3 s before writing, so a marker already present would mean the call had
  // waited for it.
  EXPECT_FALSE(std::filesystem::exists(marker));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(marker);
  long pid = 0, parent = 0, session = 0;
  std::string held;
  in >> pid >> parent >> session >> held;
  std::filesystem::remove(marker);
  // A session id equal to the process id marks the leader of a new session.
  EXPECT_EQ(session, pid);
  // The program stays a direct child of this process, which is therefore the one that has to reap
  // it.
  EXPECT_EQ(parent, ::getpid());
  EXPECT_EQ(held, "no");
  // It is reaped once it ends: no zombie is left under this process.
  bool reaped = false;
  while (!reaped && std::chrono::steady_clock::now() < deadline) {
    // A zombie keeps its /proc entry until its parent waits for it, so the entry's disappearance
    // shows that the reaping happened.
    reaped = !std::filesystem::exists("/proc/" + std::to_string(pid));
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(reaped);
}

TEST(LaunchDetachedTask, MissingProgramReportsTheLaunchError) {
  const auto error = launchDetachedTask("/usr/lib/corvanto-not-here/relauncher", {"1"});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->domain, kTaskErrorDomain);
  // The code is the plain errno value, so a caller can tell a missing program from other failures.
  EXPECT_EQ(error->code, ENOENT);
}

}  // namespace
}  // namespace corvanto::foundation
