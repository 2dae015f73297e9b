/*
 * Drives the Sorvel wrapper and its builders and checks what they leave behind: lines in a log
 * file, files in a crash folder and entries in a call journal. The wrapper and the journal outlive
 * a single test body, so each test that makes a wrapper also destroys it, and the fixture empties
 * the journal first. Files go into a temporary folder that belongs to the fixture. Logs are read
 * after the wrapper is destroyed.
 */
#include "platform/sorvel/Sorvel.h"
#include "platform/sorvel/SorvelCallJournal.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace sorvel {
namespace {

// A file that is not there gives an empty list, so a log that was never written shows up as a
// wrong line count.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SorvelTest : public ::testing::Test {
 protected:
  // Without this, calls recorded by earlier tests in the same process would show up in the exact
  // comparison of the last test.
  void SetUp() override { ClearRecordedSorvelCalls(); }

  corvanto::testing::TempDirectory dir_;
  // Must stay below dir_, because members are initialised in the order of their declaration.
  const std::filesystem::path folder_ = dir_.path();
};

TEST_F(SorvelTest, OneWrapperPerProcess) {
  SorvelWrapperBase* first = CreateSorvelWrapper();
  ASSERT_NE(first, nullptr);
  // While the first wrapper lives, a second request is answered with null; destroying the first
  // makes room again.
  EXPECT_EQ(CreateSorvelWrapper(), nullptr);
  DestroySorvelWrapper(first);
  // Destroying also sets the caller's own pointer to null.
  EXPECT_EQ(first, nullptr);
  SorvelWrapperBase* again = CreateSorvelWrapper();
  EXPECT_NE(again, nullptr);
  DestroySorvelWrapper(again);
}

TEST_F(SorvelTest, WriteAlogAppendsOneLinePerCallToTheInstancesLogFile) {
  SorvelWrapperBase* wrapper = CreateSorvelWrapper();
  ASSERT_NE(wrapper, nullptr);
  // There is no file to write to yet, and this line is not kept for later: the log ends up with
  // three lines, not four.
  wrapper->WriteAlog("Early", "before the log exists");
  const std::string logFolder = (folder_ / "log/").string();
  wrapper->InitAlog(logFolder.c_str(), "instance");
  wrapper->WriteAlog("Init", "Sorvel Init Over");
  // The line break is written as a backslash and an n, so that one call stays one line of the log.
  wrapper->WriteAlog(ALOG_LEVEL_ERROR, "Net", "two\nlines");
  wrapper->WriteAlog(static_cast<ALOG_LEVEL>(42), "Odd", "level");
  DestroySorvelWrapper(wrapper);

  const auto lines = linesOf(folder_ / "log" / "instance.alog");
  // Has to be an ASSERT, as the checks below index three lines.
  ASSERT_EQ(lines.size(), 3u);
  const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "I Init Sorvel Init Over"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"(E Net two\\nlines)"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + "42 Odd level"))) << lines[2];
}

// A slash in the name becomes an underscore, so "../escape" is logged to ".._escape.alog". The
// names ".." and "" are replaced by "sorvel", which is why that file gets two of the three lines.
TEST_F(SorvelTest, InstanceNameCannotLeadOutOfTheLogFolder) {
  SorvelWrapperBase* wrapper = CreateSorvelWrapper();
  const std::string logFolder = (folder_ / "log").string();
  for (const char* name : {"../escape", "..", ""}) {
    wrapper->InitAlog(logFolder.c_str(), name);
    wrapper->WriteAlog("Tag", name);
  }
  DestroySorvelWrapper(wrapper);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "escape.alog"));
  EXPECT_EQ(linesOf(folder_ / "log" / ".._escape.alog").size(), 1u);
  EXPECT_EQ(linesOf(folder_ / "log" / "sorvel.alog").size(), 2u);
}

TEST_F(SorvelTest, CrashReportsStayInTheCrashFolderAndAreNotedInTheLog) {
  SorvelWrapperBase* wrapper = CreateSorvelWrapper();
  const std::string crashFolder = (folder_ / "crash/").string();
  const std::string logFolder = (folder_ / "log/").string();
  wrapper->InitCrashServer(crashFolder.c_str());
  ASSERT_TRUE(std::filesystem::is_directory(crashFolder));
  wrapper->InitAlog(logFolder.c_str(), "main");
  // The crash folder is still empty, so this call logs nothing; the single line expected at the
  // end comes from the second call.
  wrapper->UploadAlogIfCrashed();
  // The temporary stream closes at the end of the statement, so the report is complete before it
  // is counted.
  std::ofstream(folder_ / "crash" / "report-1.dmp") << "dump";
  wrapper->UploadAlogIfCrashed();
  DestroySorvelWrapper(wrapper);

  const auto lines = linesOf(folder_ / "log" / "main.alog");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("W Sorvel 1 crash report(s) kept in " + crashFolder), std::string::npos) << lines[0];
  EXPECT_TRUE(std::filesystem::exists(folder_ / "crash" / "report-1.dmp"));
}

// The crash folder may be set again on one thread while another counts the reports in it.
TEST_F(SorvelTest, CrashFolderSetWhileReportsAreCounted) {
  SorvelWrapperBase* wrapper = CreateSorvelWrapper();
  const std::string first = (folder_ / "crash-a/").string();
  const std::string second = (folder_ / "crash-b/").string();
  const std::string logFolder = (folder_ / "log/").string();
  // Both folders hold exactly one report, so the count is 1 whichever folder is current when it is
  // taken.
  for (const std::string& crashFolder : {first, second}) {
    wrapper->InitCrashServer(crashFolder.c_str());
    std::ofstream(crashFolder + "report.dmp") << "dump";
  }
  wrapper->InitAlog(logFolder.c_str(), "main");
  constexpr int kRounds = 200;
  std::thread setter([&] {
    for (int round = 0; round < kRounds; ++round) wrapper->InitCrashServer((round % 2 ? first : second).c_str());
  });
  for (int round = 0; round < kRounds; ++round) wrapper->UploadAlogIfCrashed();
  // The thread uses the wrapper and local strings, so it must end before either goes away.
  setter.join();
  DestroySorvelWrapper(wrapper);

  const auto lines = linesOf(folder_ / "log" / "main.alog");
  // Every count finds a report and logs one line, hence 200 lines. Each must name one folder in
  // full; a path mixed from both would match neither ending.
  ASSERT_EQ(lines.size(), std::size_t{kRounds});
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.ends_with(" 1 crash report(s) kept in " + first) ||
                line.ends_with(" 1 crash report(s) kept in " + second))
        << line;
  }
}

TEST_F(SorvelTest, BuildersChainAndEveryCallIsJournaled) {
  SorvelGlobalEnvBuilderBase* global = CreateSorvelGlobalEnvBuilder(7);
  // Each setter returns the builder it was called on, so the whole chain compares equal to the
  // pointer it began with.
  EXPECT_EQ(global->SetHost("https://h")->SetRootPathName("/r")->SetDid("d")->SetUid("u")->SetAppVersion("1"), global);
  DestroySorvelGlobalEnvBuilder(global);
  EXPECT_EQ(global, nullptr);
  SorvelEnvBuilderBase* instance = CreateSorvelEnvBuilder(7, "i");
  EXPECT_EQ(instance->SetProcessName("main")->SetPid("12"), instance);
  DestroySorvelEnvBuilder(instance);
  EXPECT_EQ(instance, nullptr);

  // Arguments are journaled as text, so the number 7 appears as "7", and the destroy calls are
  // recorded with no arguments.
  const std::vector<SorvelCall> expected = {
      {"CreateSorvelGlobalEnvBuilder", {"7"}}, {"SetHost", {"https://h"}}, {"SetRootPathName", {"/r"}},
      {"SetDid", {"d"}}, {"SetUid", {"u"}}, {"SetAppVersion", {"1"}}, {"DestroySorvelGlobalEnvBuilder", {}},
      {"CreateSorvelEnvBuilder", {"7", "i"}}, {"SetProcessName", {"main"}}, {"SetPid", {"12"}},
      {"DestroySorvelEnvBuilder", {}},
  };
  EXPECT_EQ(RecordedSorvelCalls(), expected);
}

}  // namespace
}  // namespace sorvel
