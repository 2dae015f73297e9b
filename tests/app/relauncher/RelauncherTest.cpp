/*
 * Runs the relauncher as a child process and checks when it starts a new bundle, when it refuses
 * to, and that it leaves the folders as they were. The bundle is a fake whose bin/corvanto is a
 * shell script that writes a marker file named started. Tests wait for that marker, since the
 * relauncher's own exit does not show that the script has finished. Listings taken before and
 * after a run are compared, so everything a test sets up must exist before the first one.
 */
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls every 20 ms. The path is looked at before the deadline, so even a zero timeout gets one
// look, and steady_clock keeps the limit right when the wall clock is changed.
bool waitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The state letter of /proc/PID/stat: 'S' sleeping, 'R' running, 'Z' ended but not reaped.
char processState(int pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself contain spaces or ')', so the last ')'
  // is the anchor. In "42 (a) b) S 1" the state is two characters after it. Text that ends too
  // early gives '?'.
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Every path below the folder, to show that nothing was deleted, moved or added.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) paths.push_back(entry.path().string());
  // Directory iteration has no specified order; sorting makes two listings comparable with ==.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A bundle whose bin/corvanto records its process id, its session and its arguments, and
// only then creates the marker, so a reader never sees half of it.
fs::path makeNewBundle(const TempDirectory& temp, const std::string& name) {
  const fs::path bundle = temp.path() / name;
  const fs::path marker = temp.path() / "started";
  // The script splits its own stat line into positional parameters: $1 is the process id and $6
  // the session id. This relies on a command name without spaces, which would shift the later
  // fields.
  const std::string program = temp.write(name + "/bin/corvanto",
                                         "#!/bin/sh\n"
                                         "set -- $(cat /proc/$$/stat)\n"
                                         "echo \"$1 $6\" > '" + marker.string() + ".part'\n"
                                         "mv '" + marker.string() + ".part' '" + marker.string() + "'\n");
  // The script needs the execute bit to be started as a program.
  fs::permissions(program, fs::perms::owner_all);
  temp.write(name + "/lib/corvanto/main.jsbundle", "");
  return bundle;
}

TEST(Relauncher, StartsTheNewBundleInItsOwnSessionOnceTheOldProcessHasEnded) {
  TempDirectory temp;
  // The space in the name shows that the path stays one argument all the way to the new process.
  const fs::path bundle = makeNewBundle(temp, "New Version");
  const auto before = listing(temp.path());

  Subprocess old({"/bin/sleep", "60"});
  const int oldPid = old.pid();
  Subprocess relauncher({RELAUNCHER, std::to_string(oldPid), bundle.string(), "/opt/Old%20Version"});

  // While the old process runs, the relauncher sleeps (no busy loop) and starts nothing.
  ASSERT_TRUE(relauncher.waitUntil(
      [](const std::string&, const std::string& err) { return err.find("waiting for process") != std::string::npos; },
      30s));
  // The log line can appear before the relauncher has actually blocked. The pause lets it settle,
  // and gives a start that came too early time to leave its marker.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(processState(relauncher.pid()), 'S');
  EXPECT_FALSE(fs::exists(temp.path() / "started"));

  old.sendSignal(SIGTERM);
  // An ended child keeps its process id as a zombie until its parent reaps it, so the old process
  // is waited for before the relauncher.
  old.wait(10s);
  const ProcessResult result = relauncher.wait(30s);
  EXPECT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(waitForFile(temp.path() / "started", 30s));

  std::istringstream fields(readFile(temp.path() / "started"));
  long pid = 0;
  long session = 0;
  fields >> pid >> session;
  // An unreadable marker leaves both numbers at 0, and the comparison below would then pass; this
  // check rules that out.
  EXPECT_GT(pid, 0);
  EXPECT_EQ(session, pid) << "the new corvanto leads a session of its own";
  // The %20 must come back unchanged: the third argument is logged as given, not decoded.
  EXPECT_NE(result.err.find("waiting for process " + std::to_string(oldPid) + " of /opt/Old%20Version"),
            std::string::npos)
      << result.err;

  auto after = listing(temp.path());
  // The marker is the one new path expected. Its .part file is already gone, because the marker
  // appears by renaming it.
  std::erase(after, (temp.path() / "started").string());
  EXPECT_EQ(after, before);
}

TEST(Relauncher, StartsAtOnceWhenTheOldProcessIsAlreadyGone) {
  TempDirectory temp;
  const fs::path bundle = makeNewBundle(temp, "new");
  int gonePid;
  {
    // Running a child to its end yields a process id that was real a moment ago and, unless the
    // system has reused it, belongs to nobody.
    Subprocess gone({"/bin/true"});
    gonePid = gone.pid();
    gone.wait(10s);
  }
  const ProcessResult result = runProcess({RELAUNCHER, std::to_string(gonePid), bundle.string(), "/old"}, {}, 30s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(waitForFile(temp.path() / "started", 30s));
}

TEST(Relauncher, RefusesBadArgumentsWithALogLineAndStartsNothing) {
  TempDirectory temp;
  const fs::path bundle = makeNewBundle(temp, "new");
  const fs::path empty = temp.path() / "empty";
  // This folder has a bin but no program in it, while "missing" below does not exist at all; both
  // must get the same refusal.
  fs::create_directories(empty / "bin");
  // The test's own id is valid and alive, so those cases can be refused only for their other
  // arguments or for the argument count.
  const std::string self = std::to_string(::getpid());
  const auto before = listing(temp.path());

  struct Case {
    std::vector<std::string> arguments;
    // A fragment that must occur somewhere in stderr, not the whole line.
    std::string logLine;
  };
  // The bad ids cover trailing letters, a sign, a leading blank that strtol would skip, an empty
  // string, zero, and 99999999999, which exceeds the 32-bit limit of 2147483647.
  const Case cases[] = {
      {{}, "refused: expected 3 arguments (process id, new bundle, running bundle), got 0"},
      {{self, bundle.string()}, "got 2"},
      {{self, bundle.string(), "/old", "extra"}, "got 4"},
      {{"12a", bundle.string(), "/old"}, "refused: \"12a\" is not a process id"},
      {{"-5", bundle.string(), "/old"}, "\"-5\" is not a process id"},
      {{" 5", bundle.string(), "/old"}, "\" 5\" is not a process id"},
      {{"", bundle.string(), "/old"}, "\"\" is not a process id"},
      {{"0", bundle.string(), "/old"}, "\"0\" is not a process id"},
      {{"99999999999", bundle.string(), "/old"}, "\"99999999999\" is not a process id"},
      {{self, empty.string(), "/old"}, "refused: new bundle \"" + empty.string() + "\" has no bin/corvanto"},
      {{self, (temp.path() / "missing").string(), "/old"}, "has no bin/corvanto"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {RELAUNCHER};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = runProcess(argv, {}, 30s);
    EXPECT_EQ(result.status, 2) << c.logLine;
    EXPECT_NE(result.err.find("corvanto-relauncher["), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.logLine), std::string::npos) << result.err;
  }
  EXPECT_EQ(listing(temp.path()), before);
}

}  // namespace
}  // namespace corvanto::testing
