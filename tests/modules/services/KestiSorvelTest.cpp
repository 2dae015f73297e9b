/*
 * Drives KestiSorvel through a host::Bridge, as a script would, and compares the SDK calls that
 * the journal records, name and arguments as text, with the expected list. The fixture gives each
 * test a data folder and a bridge of its own. The journal and the SDK's single wrapper belong to
 * the whole process, so tests clear the journal just before the step they measure and drop the
 * bridge at the end to free the wrapper.
 */
#include "modules/services/KestiSorvel.h"

#include "platform/sorvel/SorvelCallJournal.h"
#include "tests/support/BridgeCall.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvanto::services {
namespace {

using foundation::Value;
using sorvel::SorvelCall;
using testing::callAndWait;
using testing::rejection;
using testing::resolvedValue;

class KestiSorvelTest : public ::testing::Test {
 protected:
  // XDG_DATA_HOME has to be set before the bridge is made, because the module creates its folder
  // along with the bridge and not at the first call.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", dataHome_.path().c_str(), 1);
    sorvelDirect_ = dataHome_ / "com.kesti.corvanto/defaultUser/Sorvel";
    bridge_ = std::make_unique<host::Bridge>();
    sorvel::ClearRecordedSorvelCalls();
  }
  // The wrapper goes with the bridge. A module left alive here would hold it, and the next test
  // could not start its own.
  void TearDown() override { bridge_.reset(); }

  // isOverseas is a Value rather than a bool, so that tests can pass fractions and booleans as a
  // script might. The leading 1234 comes back as the text "1234" in both builder calls of the
  // expected sequence, while "14.2" appears in none of them.
  host::Settlement start(const Value& isOverseas = 1, const std::string& instanceName = "corvanto") {
    return callAndWait(*bridge_, "KestiSorvel", "initSorivel",
                       {1234, isOverseas, "device-1", "user-1", "1.0.1", "14.2", instanceName});
  }

  // The comparison is exact, so one more, one fewer or one misplaced call fails. The global
  // environment is built, initialised and its builder destroyed before the instance's builder is
  // created; crash server and log follow only after that, both in folders below the module's own.
  std::vector<SorvelCall> expectedStartSequence(const std::string& host, const std::string& instanceName) const {
    return {
        {"CreateSorvelWrapper", {}},
        {"CreateSorvelGlobalEnvBuilder", {"1234"}},
        {"SetHost", {host}},
        {"SetRootPathName", {sorvelDirect_}},
        {"SetDid", {"device-1"}},
        {"SetUid", {"user-1"}},
        {"SetAppVersion", {"1.0.1"}},
        {"InitGlobalEnv", {}},
        {"DestroySorvelGlobalEnvBuilder", {}},
        {"CreateSorvelEnvBuilder", {"1234", instanceName}},
        {"SetProcessName", {"main"}},
        {"SetPid", {std::to_string(::getpid())}},
        {"InitInstanceEnv", {}},
        {"Upload", {}},
        {"LaunchReport", {}},
        {"DestroySorvelEnvBuilder", {}},
        {"InitCrashServer", {sorvelDirect_ + "/crash/"}},
        {"InitAlog", {sorvelDirect_ + "/log/", instanceName}},
        {"WriteAlog", {"Init", "Sorvel Init Over"}},
        {"UploadAlogIfCrashed", {}},
        {"OpenCloudMessage", {"30000"}},
    };
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the bridge that
  // works in it.
  testing::TempDirectory dataHome_;
  std::string sorvelDirect_;
  std::unique_ptr<host::Bridge> bridge_;
};

TEST_F(KestiSorvelTest, TheFolderIsMadeWithTheModuleAndTheSdkIsNotStarted) {
  EXPECT_TRUE(std::filesystem::is_directory(sorvelDirect_));
  auto* module = dynamic_cast<KestiSorvel*>(bridge_->moduleNamed("KestiSorvel"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->storageDirectory(), sorvelDirect_);
  EXPECT_TRUE(sorvel::RecordedSorvelCalls().empty());
}

TEST_F(KestiSorvelTest, WriteALogBeforeInitRejects) {
  const auto refused = rejection(callAndWait(*bridge_, "KestiSorvel", "writeALog", {2, "Tag", "text"}));
  // The code reaches the script as text, while the error next to it holds the same value as a
  // number.
  EXPECT_EQ(refused.code, "-1");
  EXPECT_EQ(refused.message, "should invokde initSorivel first");
  EXPECT_EQ(refused.error, (foundation::Error{kKestiSorvelErrorDomain, -1}));
  EXPECT_TRUE(sorvel::RecordedSorvelCalls().empty());
}

TEST_F(KestiSorvelTest, StartRunsTheSequenceInOrderAndWritesTheFirstLine) {
  EXPECT_EQ(resolvedValue(start(1, "corvanto")), Value(true));
  EXPECT_EQ(sorvel::RecordedSorvelCalls(), expectedStartSequence(KestiSorvel::kOverseasReportHost, "corvanto"));

  std::ifstream log(sorvelDirect_ + "/log/corvanto.alog");
  std::string firstLine;
  ASSERT_TRUE(std::getline(log, firstLine));
  // Only the end of the line is compared; whatever the log puts before the level letter is left
  // open.
  EXPECT_TRUE(firstLine.ends_with(" I Init Sorvel Init Over")) << firstLine;
  EXPECT_TRUE(std::filesystem::is_directory(sorvelDirect_ + "/crash"));
}

TEST_F(KestiSorvelTest, OnlyExactlyOneSelectsTheOverseasHost) {
  // 1.5 is 1 once the fraction is cut off; true is 1 to the native side.
  const std::pair<Value, bool> cases[] = {{1, true},  {1.5, true}, {true, true}, {0, false},
                                          {2, false}, {-1, false}, {false, false}};
  for (const auto& [isOverseas, overseas] : cases) {
    // Each case needs a module that has not started, since a second start makes no SDK call and
    // would record no SetHost. The new bridge is built before the old one is destroyed, which
    // works because the wrapper is created by start and not with the bridge. Destroying the old
    // module is itself recorded, so the journal is cleared after this line.
    bridge_ = std::make_unique<host::Bridge>();
    sorvel::ClearRecordedSorvelCalls();
    EXPECT_EQ(resolvedValue(start(isOverseas)), Value(true));
    const auto calls = sorvel::RecordedSorvelCalls();
    ASSERT_GE(calls.size(), 3u);
    // Index 2 is SetHost: CreateSorvelWrapper is at 0 and CreateSorvelGlobalEnvBuilder at 1.
    EXPECT_EQ(calls[2], (SorvelCall{"SetHost", {overseas ? KestiSorvel::kOverseasReportHost
                                                          : KestiSorvel::kMainlandReportHost}}))
        << "isOverseas " << isOverseas;
  }
}

TEST_F(KestiSorvelTest, ASecondStartMakesNoSdkCall) {
  ASSERT_EQ(resolvedValue(start(0)), Value(true));
  sorvel::ClearRecordedSorvelCalls();
  // The second start resolves true although its other host and instance name have no effect: the
  // module stays as the first start set it up.
  EXPECT_EQ(resolvedValue(start(1, "other")), Value(true));
  EXPECT_TRUE(sorvel::RecordedSorvelCalls().empty());
}

TEST_F(KestiSorvelTest, WriteALogHandsLevelTagAndMessageToTheSdk) {
  ASSERT_EQ(resolvedValue(start()), Value(true));
  sorvel::ClearRecordedSorvelCalls();
  EXPECT_EQ(resolvedValue(callAndWait(*bridge_, "KestiSorvel", "writeALog", {4, "Player", "stalled"})), Value());
  // The fraction is cut off, not rounded: 2.9 reaches the SDK as 2 and is logged with the letter
  // I, where 3 would be the rounded value.
  EXPECT_EQ(resolvedValue(callAndWait(*bridge_, "KestiSorvel", "writeALog", {2.9, "Player", "resumed"})), Value());
  EXPECT_EQ(sorvel::RecordedSorvelCalls(),
            (std::vector<SorvelCall>{{"WriteAlog", {"4", "Player", "stalled"}}, {"WriteAlog", {"2", "Player", "resumed"}}}));

  std::ifstream log(sorvelDirect_ + "/log/corvanto.alog");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // The start wrote the first line itself, so the two messages of this test are at index 1 and 2.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].ends_with(" E Player stalled")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" I Player resumed")) << lines[2];
}

TEST_F(KestiSorvelTest, AFailedCreateLeavesTheModuleUnstartedAndALaterStartTriesAgain) {
  // The SDK allows one wrapper per process: while the test holds it, the module cannot start.
  sorvel::SorvelWrapperBase* held = sorvel::CreateSorvelWrapper();
  ASSERT_NE(held, nullptr);
  sorvel::ClearRecordedSorvelCalls();

  EXPECT_EQ(resolvedValue(start()), Value(false));
  // The sequence stops at the failed create: no builder is made and nothing is initialised, and
  // the module still refuses writeALog as if start had never been called.
  EXPECT_EQ(sorvel::RecordedSorvelCalls(), (std::vector<SorvelCall>{{"CreateSorvelWrapper", {}}}));
  EXPECT_EQ(rejection(callAndWait(*bridge_, "KestiSorvel", "writeALog", {2, "Tag", "text"})).code, "-1");

  // Giving the wrapper back is what lets the retry succeed. Its host and instance name differ from
  // the first attempt's, which shows that nothing of the failed start was kept.
  sorvel::DestroySorvelWrapper(held);
  sorvel::ClearRecordedSorvelCalls();
  EXPECT_EQ(resolvedValue(start(0, "retry")), Value(true));
  EXPECT_EQ(sorvel::RecordedSorvelCalls(), expectedStartSequence(KestiSorvel::kMainlandReportHost, "retry"));
}

TEST_F(KestiSorvelTest, TeardownDestroysTheWrapper) {
  ASSERT_EQ(resolvedValue(start()), Value(true));
  sorvel::ClearRecordedSorvelCalls();
  bridge_.reset();
  EXPECT_EQ(sorvel::RecordedSorvelCalls(), (std::vector<SorvelCall>{{"DestroySorvelWrapper", {}}}));
  // A second wrapper can be created only if the first is really gone. It is destroyed again so
  // that later tests find the place free.
  sorvel::SorvelWrapperBase* next = sorvel::CreateSorvelWrapper();
  EXPECT_NE(next, nullptr);
  sorvel::DestroySorvelWrapper(next);
}

}  // namespace
}  // namespace corvanto::services
