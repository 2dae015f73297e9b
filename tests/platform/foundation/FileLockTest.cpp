#include "platform/foundation/FileLock.h"

#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvanto::foundation {
namespace {

TEST(FileLock, OneHolderWhoseIdTheOthersReadAndWhoseChildrenDoNotKeepIt) {
  testing::TempDirectory temp;
  const std::string path = temp / "app.lock";
  std::optional<testing::Subprocess> child;
  {
    auto held = FileLock::tryLock(path);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(FileLock::holderOf(path), ::getpid());

    // flock conflicts between two opens of the file, in one process as in two.
    std::error_code error;
    EXPECT_FALSE(FileLock::tryLock(path, &error).has_value());
    EXPECT_EQ(error, std::errc::resource_unavailable_try_again);

    // A program started while the lock is held, as the relauncher is, must not hold it after.
    child.emplace(std::vector<std::string>{"/bin/sleep", "60"});
  }
  EXPECT_TRUE(FileLock::tryLock(path).has_value()) << "the child process kept the lock";

  std::error_code error;
  EXPECT_FALSE(FileLock::tryLock(temp / "missing/app.lock", &error).has_value());
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace corvanto::foundation
