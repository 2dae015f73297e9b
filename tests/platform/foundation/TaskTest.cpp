#include "platform/foundation/Task.h"

#include <gtest/gtest.h>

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

TEST(RunCommand, OutputFarLargerThanAPipeDoesNotBlock) {
  // 8 MiB, more than a hundred times what a pipe holds.
  const auto result = runCommand("/usr/bin/head", {"-c", "8388608", "/dev/zero"});
  ASSERT_TRUE(result.output.has_value());
  EXPECT_EQ(result.output->size(), 8388608u);
}

TEST(RunCommand, NonUtf8OutputGivesNoText) {
  const auto result = runCommand("/usr/bin/printf", {"ok\\377\\376"});
  EXPECT_TRUE(result.launched);
  EXPECT_FALSE(result.output.has_value());
}

TEST(RunCommand, MissingOrUnrunnableProgramReportsTheLaunchError) {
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

}  // namespace
}  // namespace corvanto::foundation
