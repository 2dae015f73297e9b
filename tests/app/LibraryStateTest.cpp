/*
 * Runs Corvanto as a child process on a throwaway data folder and judges it by its standard error,
 * its exit status and the files it leaves. The stored-state tests plant a storage.json first,
 * since the program has to find it at start, then wait for serving before they compare the file
 * and any copies beside it with the planted bytes. The last test plants nothing and starts several
 * processes on one folder instead.
 */
#include "LibraryRun.h"

#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

fs::path storageFile(const fs::path& data) { return data / "com.kesti.corvanto/defaultUser/Storage/storage.json"; }

// What was kept beside storage.json, by name.
std::vector<fs::path> setAside(const fs::path& data) {
  std::vector<fs::path> copies;
  // The iterator throws when the folder is missing, so writeStorage or a run of the program has to
  // come first.
  for (const auto& entry : fs::directory_iterator(storageFile(data).parent_path())) {
    // With a start position of 0, rfind can match only at the front, which makes this a prefix
    // test.
    if (entry.path().filename().string().rfind("storage-set-aside-", 0) == 0) copies.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(copies.begin(), copies.end());
  return copies;
}

void writeStorage(const fs::path& data, const std::string& bytes) {
  fs::create_directories(storageFile(data).parent_path());
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before a
  // process is started on it.
  std::ofstream(storageFile(data), std::ios::binary) << bytes;
}

// Standard error is a pipe here, as it is for a service or a desktop launcher.
TEST(LibraryState, AStoredStateThatIsNoJsonObjectIsKeptAsideAndSaidOnStandardError) {
  const struct {
    const char* name;
    // A std::string rather than a C string, as the garbage case starts with a zero byte. Its
    // length of 13 is 12 written bytes plus the literal's closing zero.
    std::string bytes;
  } cases[] = {
      {"truncated", R"({"settings" : "{\"port\":8095,\"hid)"},
      {"garbage", std::string("\x00\xff\x13 not json", 13)},
      {"empty", ""},
      {"not an object", R"(["settings"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, or copies from earlier cases would add to the count of one
    // below.
    TempDirectory root;
    fs::create_directories(root.path() / "library");
    const fs::path data = root.path() / "data";
    writeStorage(data, c.bytes);
    Subprocess corvanto(corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"}),
                        {{"XDG_DATA_HOME", data}});
    waitUntilServing(corvanto, 0);

    EXPECT_EQ(countOf(corvanto.err(), "corvanto: Corvanto's stored state " + storageFile(data).string()), 1)
        << corvanto.err();
    const auto copies = setAside(data);
    // Fatal, because copies[0] is read next; a failure here also skips the remaining cases.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(copies[0]), c.bytes);
    EXPECT_EQ(countOf(corvanto.err(), copies[0].string()), 1) << corvanto.err();
    // With exceptions off, text that does not parse gives a discarded value, which is no object,
    // so the check fails rather than throws.
    EXPECT_TRUE(json::parse(readFile(storageFile(data)), nullptr, false).is_object()) << "started afresh";
    stopCleanly(corvanto);
  }
}

TEST(LibraryState, ValuesThatAreNotTextAreCopiedAsideBeforeTheFirstWriteDropsThem) {
  TempDirectory root;
  copyVideo(root.path() / "library/one.mp4");
  const fs::path data = root.path() / "data";
  // Valid JSON and an object, but "settings" holds an object where a string of JSON text is
  // expected; only that value is unusable, not the whole file.
  const std::string stored = R"({"settings" : {"hidden" : ["/videos/secret.mp4"], "port" : 8095}})";
  writeStorage(data, stored);
  Subprocess corvanto(corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"}),
                      {{"XDG_DATA_HOME", data}});
  waitUntilServing(corvanto, 1);

  const auto copies = setAside(data);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readFile(copies[0]), stored);
  EXPECT_EQ(countOf(corvanto.err(), "\"settings\""), 1) << corvanto.err();
  EXPECT_EQ(countOf(corvanto.err(), copies[0].string()), 1) << corvanto.err();
  const json now = json::parse(readFile(storageFile(data)), nullptr, false);
  // Also guards the next check: a file that did not parse would contain no "settings" either.
  EXPECT_TRUE(now.contains("videoIds")) << "the scan has written by the time it serves";
  EXPECT_FALSE(now.contains("settings"));
  stopCleanly(corvanto);
}

// Root reads any file, so the run is made as another user where the test is root; elsewhere
// mode 000 does it. Either way the file holds settings the process cannot read.
TEST(LibraryState, AStoredStateItCannotReadIsNeverWrittenOver) {
  TempDirectory root;
  const bool asRoot = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  copyVideo(root.path() / "library/one.mp4");
  const fs::path data = root.path() / "data";
  const std::string stored = R"({"settings" : "{\"folders\":[\"/home/me/Films\"],\"port\":8095}"})";
  writeStorage(data, stored);
  fs::permissions(storageFile(data), fs::perms::none);
  fs::create_directories(root.path() / "home");
  std::vector<std::string> argv = corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"});
  if (asRoot) {
    // Others may pass through the folder to paths they know, but not list it.
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // The folders change owner but storage.json does not: the process could put another file in
    // its place, so leaving it alone is the program's own doing.
    for (const fs::path& folder : {data, data / "com.kesti.corvanto", data / "com.kesti.corvanto/defaultUser",
                                   storageFile(data).parent_path(), root.path() / "home"}) {
      ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0) << folder;
    }
    // Goes in front, so that everything after "--" is the command setpriv runs as that user,
    // without root's supplementary groups.
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  Subprocess corvanto(argv, {{"XDG_DATA_HOME", data}, {"HOME", root / "home"}});
  // The first scan, which writes what it found, ends before the line.
  ASSERT_TRUE(corvanto.waitForOutput("Serving ", 180s)) << corvanto.err();
  const std::string refused = "not written: " + storageFile(data).string() + " could not be read (Permission denied)";
  // Presence is enough here, however many writes are refused; the complaint about reading must
  // come exactly once.
  EXPECT_NE(corvanto.err().find(refused), std::string::npos) << corvanto.err();
  EXPECT_EQ(countOf(corvanto.err(), "corvanto: Corvanto cannot read its stored state " + storageFile(data).string()), 1)
      << corvanto.err();
  // Stopped before the file is compared, so a write made on the way out would show too.
  stopCleanly(corvanto);

  EXPECT_EQ(readFile(storageFile(data)), stored);
  // A new file renamed into place would normally bring its own mode.
  EXPECT_EQ(fs::status(storageFile(data)).permissions(), fs::perms::none);
  EXPECT_TRUE(setAside(data).empty());
  EXPECT_FALSE(fs::exists(storageFile(data).string() + ".tmp"));
}

// The second run, with or without a window, ends before it makes anything; the kernel lets go
// of the lock however the first one ends.
TEST(LibraryState, OneCorvantoRunsOnADataFolder) {
  TempDirectory root;
  fs::create_directories(root.path() / "library");
  const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", root / "data"}};
  const auto arguments = corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"});
  Subprocess first(arguments, environment);
  const int port = waitUntilServing(first, 0);
  ASSERT_GT(port, 0);

  const std::string refusal = "corvanto: Corvanto is already running (process " + std::to_string(first.pid()) +
                              ") with the data folder " + (root / "data") + "/com.kesti.corvanto" +
                              "; only one can use it at a time\n";
  const std::vector<std::string> withWindow = {CORVANTO_EXECUTABLE, "--", "--no-announce", "--no-upnp"};
  for (const auto& argv : {arguments, withWindow}) {
    auto withoutDisplay = environment;
    // With no display to open, the windowed run can give the expected message only if it checks
    // the folder first.
    withoutDisplay["DISPLAY"] = "";
    withoutDisplay["WAYLAND_DISPLAY"] = "";
    const ProcessResult second = runProcess(argv, withoutDisplay, 60s);
    EXPECT_EQ(second.status, 1) << second.out;
    // Compared whole, so an added complaint, about the display for instance, fails the test.
    EXPECT_EQ(second.err, refusal);
    EXPECT_EQ(second.out, "");
  }
  EXPECT_EQ(list(port)["items"], json::array()) << "the first one serves on";

  // SIGKILL cannot be caught, so the first process gets no chance to tidy up.
  first.sendSignal(SIGKILL);
  // Waiting for the end matters: a start before it could still meet the lock.
  EXPECT_EQ(first.wait(30s).signal, SIGKILL);
  Subprocess again(arguments, environment);
  EXPECT_GT(waitUntilServing(again, 0), 0);
  stopCleanly(again);
}

}  // namespace
}  // namespace corvanto::testing
