/*
 * Exercises the LoginItem module in two ways: inside the test process through a host::Bridge, and
 * as a staged copy of the built application run as a separate process. Both fixtures point
 * XDG_CONFIG_HOME into a temporary folder, so a test starts without an entry and leaves the user's
 * own autostart folder alone. The in-process tests set up or inspect the entry file directly and
 * compare it with what isEnabled answers. The staged test also hands the entry to outside tools
 * that validate and launch it.
 */
#include "modules/desktop/LoginItem.h"

#include "modules/host/Bridge.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/BridgeCall.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StagedBundle.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvanto::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::callAndWait;
using testing::rejection;
using testing::resolvedValue;

// Counts direct children only. The folder has to exist, since this iterator constructor throws
// otherwise.
std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The module in this process, with XDG_CONFIG_HOME in a fresh folder that does not exist yet.
class LoginItemModule : public ::testing::Test {
 protected:
  // Unpacks the answer at once, while setEnabled below returns the raw settlement because tests
  // expect both resolutions and rejections from it.
  bool isEnabled() { return resolvedValue(call("isEnabled")).get<bool>(); }
  host::Settlement setEnabled(bool enabled) { return call("setEnabled", {enabled}); }
  host::Settlement call(const std::string& method, host::Arguments arguments = {}) {
    return callAndWait(bridge_, "LoginItem", method, std::move(arguments));
  }

  // The order of these members matters: each path is built from the one before, configHome_ reads
  // config_, and bridge_ comes last so that it is created after the variable is set and destroyed
  // before the variable's guard and the folder.
  testing::TempDirectory temp_;
  const fs::path config_ = temp_.path() / "config";
  const fs::path autostart_ = config_ / "autostart";
  const fs::path entry_ = autostart_ / "com.kesti.corvanto.desktop";
  testing::ScopedEnvironment configHome_{"XDG_CONFIG_HOME", config_.c_str()};
  host::Bridge bridge_;
};

TEST_F(LoginItemModule, EnableDisableAndAgainAreIdempotent) {
  EXPECT_FALSE(isEnabled());
  EXPECT_EQ(resolvedValue(setEnabled(true)), nullptr);
  ASSERT_TRUE(fs::exists(entry_));
  const std::string program = foundation::Bundle::mainBundle().bundlePath() + "/bin/corvanto";
  // The expected text comes from the module's own entryText, so this proves that the file holds
  // that text for this program; whether the text is a valid entry is checked by the staged test.
  EXPECT_EQ(testing::readFile(entry_), LoginItem::entryText(program));
  EXPECT_TRUE(isEnabled());
  // The folders it made are private to the user.
  struct stat info {};
  ASSERT_EQ(::stat(autostart_.c_str(), &info), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_EQ(resolvedValue(setEnabled(true)), nullptr);
  EXPECT_TRUE(isEnabled());
  EXPECT_EQ(testing::readFile(entry_), LoginItem::entryText(program));
  // The one file is the entry itself, so the count would be 2 if a write left its temporary file.
  EXPECT_EQ(entriesIn(autostart_), 1u) << "a temporary file was left behind";

  // The first round removes the entry; the second finds none and must still resolve with null.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(resolvedValue(setEnabled(false)), nullptr);
    EXPECT_FALSE(fs::exists(entry_));
    EXPECT_FALSE(isEnabled());
  }
  EXPECT_EQ(resolvedValue(setEnabled(true)), nullptr);
  EXPECT_TRUE(isEnabled());
}

TEST_F(LoginItemModule, AnEntryTheSessionWouldSkipIsNotEnabled) {
  // A complete entry with neither switch in it, so the cases built on it differ only in the lines
  // they append. With both switches absent the entry counts as enabled, and Hidden=true wins even
  // over X-GNOME-Autostart-enabled=true.
  const std::string head = "[Desktop Entry]\nType=Application\nName=Corvanto\nExec=/usr/bin/corvanto\n";
  const struct {
    std::string text;
    bool enabled;
  } cases[] = {
      {head, true},
      {head + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {head + "Hidden=true\n", false},
      {head + "X-GNOME-Autostart-enabled=false\n", false},
      {head + "Hidden=true\nX-GNOME-Autostart-enabled=true\n", false},
      {"", false},
      {"not a desktop entry\n", false},
      {"[Other Group]\nName=Corvanto\n", false},
  };
  fs::create_directories(autostart_);
  for (const auto& [text, enabled] : cases) {
    // Opening truncates what the last case wrote, and the unnamed stream closes at the end of the
    // statement, so the text is on disk before isEnabled reads it.
    std::ofstream(entry_, std::ios::binary) << text;
    EXPECT_EQ(isEnabled(), enabled) << text;
  }
  // Switching it on replaces a hidden entry with ours.
  std::ofstream(entry_, std::ios::binary) << head << "Hidden=true\n";
  EXPECT_EQ(resolvedValue(setEnabled(true)), nullptr);
  EXPECT_TRUE(isEnabled());
}

TEST_F(LoginItemModule, FailuresRejectWithWhatFailed) {
  // The code is checked twice, as text in the rejection and as a number in its error. The ASSERT
  // leaves only this lambda when the error is absent, which guards the two dereferences after it
  // while the test itself goes on.
  const auto expectRejected = [](const host::Settlement& settlement, std::int64_t code, const std::string& message) {
    const host::Rejection& rejected = rejection(settlement);
    EXPECT_EQ(rejected.code, std::to_string(code));
    EXPECT_EQ(rejected.message, message);
    ASSERT_TRUE(rejected.error.has_value());
    EXPECT_EQ(rejected.error->domain, kLoginItemErrorDomain);
    EXPECT_EQ(rejected.error->code, code);
  };
  // The autostart folder is a file: nothing can be written into it.
  fs::create_directories(config_);
  std::ofstream(autostart_) << "";
  expectRejected(setEnabled(true), -2, "cannot create the folder " + autostart_.string() + ": Not a directory");
  EXPECT_FALSE(isEnabled());
  // The file has to go before a real folder can be created at the same path.
  fs::remove(autostart_);

  // A folder stands where the entry goes: it can be neither replaced nor removed.
  fs::create_directories(entry_ / "inside");
  // Kept by value, because the settlement it is taken from is a temporary that ends with this
  // statement.
  const host::Rejection written = rejection(setEnabled(true));
  EXPECT_EQ(written.code, "-3");
  EXPECT_TRUE(written.message->starts_with("cannot write " + entry_.string() + ": ")) << *written.message;
  // The child folder "inside" is what makes the entry's folder non-empty, the reason expected
  // here.
  expectRejected(setEnabled(false), -4, "cannot remove " + entry_.string() + ": Directory not empty");
  EXPECT_FALSE(isEnabled());
  EXPECT_EQ(entriesIn(autostart_), 1u) << "a temporary file was left behind";
}

// The built application copied under a folder whose name needs quoting and escapes. (GLib, which
// launches the entry below, cannot start a program whose path holds "%"; the quoting of "%" is
// checked with the desktop entry rule itself.)
class StagedLoginItem : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::copyBuiltBundle(CORVANTO_EXECUTABLE, bundle_);
  }

  // Passes all calls as one JSON argument, each an array of a method name and its arguments, and
  // reads one JSON answer per output line. A bad exit status is recorded without stopping, and a
  // line that is not JSON makes the parse throw.
  std::vector<json> run(const json& calls) {
    const testing::ProcessResult result = testing::runProcess(
        {(bundle_ / "bin/corvanto").string(), "--headless", "--bundle", MODULE_CALLS_SCRIPT, "--", "LoginItem",
         calls.dump()},
        environment_);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<json> answers;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
    return answers;
  }

  testing::TempDirectory temp_;
  const fs::path bundle_ = temp_.path() / "Corvanto \"Test\" $HOME `id` it's \\ J\xC3\xB6rg";
  const fs::path entry_ = temp_.path() / "config/autostart/com.kesti.corvanto.desktop";
  std::map<std::string, std::string> environment_ = {{"HOME", (temp_.path() / "home").string()},
                                                     {"XDG_DATA_HOME", (temp_.path() / "data").string()},
                                                     {"XDG_CONFIG_HOME", (temp_.path() / "config").string()}};
};

TEST_F(StagedLoginItem, TheEntryIsValidAndStartsTheRunningBundlesProgram) {
  EXPECT_EQ(run(json::array({json::array({"isEnabled"}), json::array({"setEnabled", true}),
                             json::array({"isEnabled"})})),
            (std::vector<json>{json::array({"resolved", false}), json::array({"resolved", nullptr}),
                               json::array({"resolved", true})}));
  ASSERT_TRUE(fs::exists(entry_));
  const testing::ProcessResult validated = testing::runProcess({"/usr/bin/desktop-file-validate", entry_.string()});
  EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
  // Silence is required as well, so a warning printed with status 0 still fails the test.
  EXPECT_EQ(validated.out + validated.err, "");

  // The session starts what Exec names, to serve in the background: put a recorder in the
  // program's place and launch the entry as a desktop does.
  const fs::path program = bundle_ / "bin/corvanto";
  const fs::path record = temp_.path() / "started";
  fs::rename(program, bundle_ / "bin/corvanto.real");
  // The recorder writes its own path and arguments to a .part file and then renames it, so the
  // record never appears half written to the loop below. The record lies outside the bundle
  // folder, whose apostrophe would end the shell's single quotes.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << ".part'\nmv '"
                         << record.string() << ".part' '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  const testing::ProcessResult launched = testing::runProcess(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom gi.repository import Gio\nsys.exit(0 if Gio.DesktopAppInfo.new_from_filename(sys.argv[1])"
       ".launch([], None) else 1)\n",
       entry_.string()},
      {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}});
  EXPECT_EQ(launched.status, 0) << launched.err;
  // Launching does not wait for the program to finish, so the record is polled for up to ten
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  // The path must come back exactly, which shows that the quoting in Exec survives being parsed,
  // with --background as the sole argument.
  EXPECT_EQ(testing::readFile(record), program.string() + "\n--background\n");
  // Puts the real program back over the recorder, because run() starts bin/corvanto again.
  fs::rename(bundle_ / "bin/corvanto.real", program);

  // This is a new process, so its answers rest on the file and not on memory from the first run.
  EXPECT_EQ(run(json::array({json::array({"setEnabled", false}), json::array({"isEnabled"})})),
            (std::vector<json>{json::array({"resolved", nullptr}), json::array({"resolved", false})}));
  EXPECT_FALSE(fs::exists(entry_));
}

}  // namespace
}  // namespace corvanto::desktop
