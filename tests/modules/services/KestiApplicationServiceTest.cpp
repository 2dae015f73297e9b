/*
 * These tests start the built program headless with a script that makes a list of service calls
 * and prints one JSON answer per line. One fixture gives the program a desktop of its own, where a
 * recorder stands in as default application and notes what it is asked to open. The other copies
 * the whole bundle to a temporary folder, so that the relauncher inside it can be replaced or
 * really run. Answers are compared in the order of the calls; effects of other processes are
 * waited for, as they may come later.
 */
#include "tests/support/GuiSession.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/StagedBundle.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kDomain = "com.kesti.corvanto.KestiApplicationService";

// Builds the answer expected of a rejected call. The code appears twice, as text and as a number:
// "-30" and -30. It must be numeric, because stoi throws otherwise.
json rejected(const std::string& code, const std::string& message) {
  return json::array({"rejected", code, message, kDomain, std::stoi(code)});
}

// The process id is kept alongside the answers because the relaunch test expects it among the
// relauncher's arguments.
struct CallsRun {
  pid_t pid = -1;
  std::vector<json> answers;
};

// Runs the calls through the script in corvanto and answers one JSON value per call.
CallsRun runCalls(const std::string& program, const json& calls, std::map<std::string, std::string> environment) {
  // The calls travel as one JSON argument after the "--". Every line of output has to be JSON,
  // since the parser throws on anything else.
  Subprocess corvanto({program, "--headless", "--bundle", CALLS_SCRIPT, "--", calls.dump()}, std::move(environment));
  CallsRun run{corvanto.pid(), {}};
  const ProcessResult result = corvanto.wait(60s);
  EXPECT_EQ(result.status, 0) << result.err;
  for (const auto& line : linesOf(result.out)) run.answers.push_back(json::parse(line));
  return run;
}

// The desktop of one test: a private session bus and XDG folders, a default application that
// records what it is asked to open, and no other application: the system's are hidden by an
// XDG_DATA_DIRS that holds only the MIME database.
class DesktopServices : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_ = session_.environment();
    hideSystemApplications(environment_, session_.scratch());
    files_ = session_.scratch() / "files";
    fs::create_directories(files_ / "Folder");
    // The blank and the é (bytes C3 A9 in UTF-8) make sure that paths survive the trip and are
    // escaped in file URIs.
    std::ofstream(files_ / "a b \xC3\xA9.txt") << "text\n";
    // The length is given because the data starts with a zero byte; without it the string would
    // end there and the file would be empty.
    std::ofstream(files_ / "blob.bin", std::ios::binary) << std::string("\x00\x01\x02\xff", 4);
  }

  // Makes the recorder the default application for these MIME types and URL schemes.
  void installRecorder(const std::vector<std::string>& types) {
    // The namespace has to be written out: this member hides the free function of the same name.
    testing::installRecorder(environment_, session_.scratch(), types, launched());
  }

  // Starts a new process for each list of calls, with the environment as it is at that moment. A
  // recorder installed or removed between two runs therefore counts for the next one.
  std::vector<json> run(const json& calls) { return runCalls(CORVANTO_EXECUTABLE, calls, environment_).answers; }

  // The recorder's log. It doesn't exist until something is launched, so its absence shows that
  // nothing was.
  fs::path launched() const { return session_.scratch() / "launched"; }
  std::string file() const { return (files_ / "a b \xC3\xA9.txt").string(); }
  std::string folder() const { return (files_ / "Folder").string(); }
  std::string missing() const { return (files_ / "missing.txt").string(); }

  GuiSession session_{GuiSession::Options{.windowManager = false}};
  std::map<std::string, std::string> environment_;
  fs::path files_;
};

TEST_F(DesktopServices, ShowFileInFinderReachesTheFileManagerWithTheFileURI) {
  installRecorder({"inode/directory"});
  const fs::path shown = session_.scratch() / "shown";
  Subprocess fileManager({"/usr/bin/python3", fileManagerScript(), shown.string()}, environment_);
  // The calls must not start before the script reports that it is ready; otherwise the service
  // could find no file manager and open the folder instead.
  ASSERT_TRUE(fileManager.waitForOutput("ready", 30s)) << fileManager.err();

  const auto answers = run(json::array({json::array({"showFileInFinder", file()}),
                                        json::array({"showFileInFinder", folder()}),
                                        json::array({"showFileInFinder", missing()})}));
  // In the URI the blank becomes %20 and the é becomes %C3%A9, while the slashes stay as they are.
  const std::string filesURI = "file://" + files_.string();
  EXPECT_EQ(answers, (std::vector<json>{json::array({"resolved", nullptr}), json::array({"resolved", nullptr}),
                                        rejected("-30", "File not exist at path: " + missing())}));
  EXPECT_EQ(waitForLines(shown, 2),
            (std::vector<std::string>{"ShowItems " + filesURI + "/a%20b%20%C3%A9.txt", "ShowItems " + filesURI + "/Folder"}));
  EXPECT_FALSE(fs::exists(launched())) << "the folder was opened although the file manager answered";
}

TEST_F(DesktopServices, WithoutAFileManagerTheParentFolderGoesToTheDefaultApplication) {
  installRecorder({"inode/directory"});
  EXPECT_EQ(run(json::array({json::array({"showFileInFinder", file()})})),
            std::vector<json>{json::array({"resolved", nullptr})});
  // The recorder gets the folder that holds the file, not the file itself. It runs as a process of
  // its own, so its line may come after the answer.
  EXPECT_EQ(waitForLines(launched(), 1), std::vector<std::string>{files_.string()});

  // Nothing to show the folder with either.
  removeRecorder(environment_);
  EXPECT_EQ(run(json::array({json::array({"showFileInFinder", file()})})),
            std::vector<json>{rejected("-31", "show file: " + file() + " in Finder failed")});
}

TEST_F(DesktopServices, PreviewFileOpensWithTheDefaultApplication) {
  // blob.bin is neither text nor a folder, so it has no application to open it and its call must
  // be rejected.
  installRecorder({"text/plain", "inode/directory"});
  const std::string blob = (files_ / "blob.bin").string();
  const auto answers = run(json::array({json::array({"previewFile", file()}), json::array({"previewFile", folder()}),
                                        json::array({"previewFile", missing()}), json::array({"previewFile", blob})}));
  EXPECT_EQ(answers, (std::vector<json>{json::array({"resolved", nullptr}), json::array({"resolved", nullptr}),
                                        rejected("-30", "File not exist at path: " + missing()),
                                        rejected("-32", "preview file: " + blob + " failed")}));
  // Two launches of their own: they may land in either order.
  auto opened = waitForLines(launched(), 2);
  std::sort(opened.begin(), opened.end());
  auto asked = std::vector<std::string>{file(), folder()};
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(opened, asked);
}

TEST_F(DesktopServices, OpenURLAnswersWhetherTheLinkWasOpened) {
  installRecorder({"x-scheme-handler/https"});
  // A link that can't be opened resolves to false and is not rejected. The first three are an
  // empty link, a blank in the host and a broken percent escape. The two faulty https links would
  // have a handler, so they must be stopped before the launch. The fourth is well formed but its
  // scheme has no handler.
  const auto answers = run(json::array({json::array({"openURL", ""}), json::array({"openURL", "https://a b/"}),
                                        json::array({"openURL", "https://%zz"}),
                                        json::array({"openURL", "nohandler:thing"}),
                                        json::array({"openURL", "https://example.test/a?b=1#c"})}));
  EXPECT_EQ(answers, (std::vector<json>{json::array({"resolved", false}), json::array({"resolved", false}),
                                        json::array({"resolved", false}), json::array({"resolved", false}),
                                        json::array({"resolved", true})}));
  // Only the last one launched anything.
  EXPECT_EQ(waitForLines(launched(), 1), std::vector<std::string>{"https://example.test/a?b=1#c"});
  // waitForLines needs just one line, so a wrongly launched second link could still arrive later.
  // The pause gives it time to show up before the lines are counted again.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(linesOf(readFile(launched())).size(), 1u);
}

TEST_F(DesktopServices, ExistFileAnswersForFilesAndFolders) {
  // Answers of this call are marked "returned", unlike the "resolved" of the others. A folder
  // counts as existing, an empty path doesn't.
  const auto answers = run(json::array({json::array({"existFile", file()}), json::array({"existFile", folder()}),
                                        json::array({"existFile", missing()}), json::array({"existFile", ""})}));
  EXPECT_EQ(answers, (std::vector<json>{json::array({"returned", true}), json::array({"returned", true}),
                                        json::array({"returned", false}), json::array({"returned", false})}));
}

TEST_F(DesktopServices, HeadlessThereIsNoKeyWindowToCloseOrMinimize) {
  // The call after the two rejected ones shows that the program carries on answering.
  const auto answers = run(json::array({json::array({"closeWindow", json::object()}),
                                        json::array({"minimizeWindow", nullptr}), json::array({"existFile", file()})}));
  EXPECT_EQ(answers, (std::vector<json>{rejected("-10", "Current has no key window"),
                                        rejected("-10", "Current has no key window"), json::array({"returned", true})}));
}

// A copy of the built application under a folder whose name holds a blank.
class StagedApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    copyBuiltBundle(CORVANTO_EXECUTABLE, bundle_);
    // Home and data folders lie in the temporary folder, so the runs keep away from those of the
    // person running the tests.
    environment_ = {{"HOME", temp_ / "home"}, {"XDG_DATA_HOME", temp_ / "data"}};
  }

  CallsRun run(const json& calls) { return runCalls((bundle_ / "bin/corvanto").string(), calls, environment_); }

  TempDirectory temp_;
  // Initialized from temp_, which therefore has to be declared before it.
  const fs::path bundle_ = temp_.path() / "My App";
  std::map<std::string, std::string> environment_;
};

TEST_F(StagedApplication, RelaunchNewVersionStartsTheRelauncherWithPidNewPathAndEscapedBundlePath) {
  const fs::path recorded = temp_.path() / "relauncher-arguments";
  const fs::path relauncher = bundle_ / "lib/corvanto/relauncher";
  // Removed first, so that the lines below create a new file and don't write through whatever the
  // copy has in that place.
  fs::remove(relauncher);
  // Stands in for the relauncher and writes its arguments one per line. They go to a .part file
  // that is then renamed, so the test never reads a half-written list.
  std::ofstream(relauncher) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << recorded.string() << ".part'\n"
                            << "mv '" << recorded.string() << ".part' '" << recorded.string() << "'\n";
  fs::permissions(relauncher, fs::perms::owner_all);
  // An empty file will do, as the replaced relauncher never starts it.
  temp_.write("New Version/bin/corvanto", "");
  const std::string newBundle = (temp_.path() / "New Version").string();

  const auto [pid, answers] = run(json::array({json::array({"relaunchNewVersion", newBundle}),
                                                json::array({"relaunchNewVersion", newBundle + "-missing"})}));
  EXPECT_EQ(answers, (std::vector<json>{json::array({"resolved", true}),
                                        rejected("-33", "Relaunch newVersion Failed, newVersionAppFilePath: " +
                                                            newBundle + "-missing not exist")}));
  // The new path is passed as it is, blank included, while the running bundle's own path is
  // escaped: "My App" arrives as "My%20App". The temporary path is compared unescaped, so it must
  // not contain characters that need escaping.
  EXPECT_EQ(waitForLines(recorded, 3),
            (std::vector<std::string>{std::to_string(pid), newBundle, temp_.path().string() + "/My%20App"}));
}

TEST_F(StagedApplication, TheRelauncherStartsTheNewVersionOnceTheOldOneHasQuit) {
  const fs::path marker = temp_.path() / "new-version-started";
  // The new version is a script that only creates the marker file, so the marker tells whether it
  // has been started.
  const std::string program = temp_.write("New Version/bin/corvanto", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  const std::string newBundle = (temp_.path() / "New Version").string();

  // The extra wait of 1500 ms keeps the old program running after it has answered, which leaves
  // time to check that the new one hasn't started yet.
  Subprocess old({(bundle_ / "bin/corvanto").string(), "--headless", "--bundle", CALLS_SCRIPT, "--",
                  json::array({json::array({"relaunchNewVersion", newBundle}), json::array({"wait", 1500})}).dump()},
                 environment_);
  // Looks for the answer in the output while the program is still running; waiting for its end
  // would miss the moment to be checked.
  ASSERT_TRUE(old.waitForOutput("[\"resolved\",true]", 60s)) << old.err();
  EXPECT_FALSE(fs::exists(marker)) << "the new version started while the old one still ran";
  EXPECT_EQ(old.wait(60s).status, 0);
  // The new version starts at some point after the old one has ended, so the marker is polled
  // every 20 ms for up to 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(fs::exists(marker));
}

}  // namespace
}  // namespace corvanto::testing
