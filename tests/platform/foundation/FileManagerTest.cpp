/*
 * Runs the file helpers against real files in a temporary folder: creating, listing, measuring,
 * moving, replacing and removing. Failures show up as false or an empty optional, and where a
 * std::error_code is passed the tests also pin the exact condition.
 */
#include "platform/foundation/FileManager.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvanto::foundation {
namespace {

TEST(FileManager, CreatesListsMeasuresAndRemoves) {
  testing::TempDirectory temp;
  // None of the three levels exists yet, so one call has to create the parents too.
  const std::string nested = temp / "a/b/c";
  EXPECT_FALSE(FileManager::fileExistsAtPath(nested));
  EXPECT_TRUE(FileManager::createDirectoryAtPath(nested));
  EXPECT_TRUE(FileManager::createDirectoryAtPath(nested)) << "an existing folder is fine";
  EXPECT_TRUE(FileManager::isDirectoryAtPath(nested));

  const std::string file = temp.write("a/clip.mp4", std::string(1234, 'x'));
  temp.write("a/.hidden", "");
  EXPECT_EQ(FileManager::fileSizeAtPath(file), 1234u);
  EXPECT_FALSE(FileManager::fileSizeAtPath(temp / "missing").has_value());

  auto entries = *FileManager::contentsOfDirectoryAtPath(temp / "a");
  // A directory listing has no fixed order, so it is sorted by name before entries are checked by
  // index; the dot sorts before letters, which puts ".hidden" first.
  std::sort(entries.begin(), entries.end(), [](auto& l, auto& r) { return l.name < r.name; });
  // The folder "c" inside "b" must not show up, which would make the count 4.
  ASSERT_EQ(entries.size(), 3u) << "shallow, hidden files included";
  EXPECT_EQ(entries[0].name, ".hidden");
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "b");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "clip.mp4");
  // Listing a regular file is a failure without a value, not an empty list.
  EXPECT_FALSE(FileManager::contentsOfDirectoryAtPath(file).has_value());

  // The folder still holds files and the nested "b/c", so removal has to be recursive.
  EXPECT_TRUE(FileManager::removeItemAtPath(temp / "a"));
  EXPECT_FALSE(FileManager::fileExistsAtPath(file));
  EXPECT_FALSE(FileManager::fileExistsAtPath(""));
}

// A path component that is a regular file cannot be passed through, so creation must report
// failure.
TEST(FileManager, CannotCreateAFolderBelowAFile) {
  testing::TempDirectory temp;
  const std::string file = temp.write("plain", "x");
  EXPECT_FALSE(FileManager::createDirectoryAtPath(file + "/sub"));
}

// The copies of a state file that had to be set aside: a new copy or move never replaces one.
TEST(FileManager, CreatesAndMovesOnlyWhereNothingIsAndReplacesAtomically) {
  testing::TempDirectory temp;
  const std::string kept = temp.write("kept", "earlier");
  const std::string moved = temp.write("moved", "later");
  std::error_code error;
  EXPECT_FALSE(FileManager::createFileAtPath(kept, "new", &error));
  EXPECT_EQ(error, std::errc::file_exists);
  // A refused move must leave both sides alone: the target keeps "earlier" and the source is still
  // there with "later".
  EXPECT_FALSE(FileManager::moveItemAtPath(moved, kept, &error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(FileManager::contentsAtPath(kept), "earlier");
  EXPECT_EQ(FileManager::contentsAtPath(moved), "later");

  // The explicit length of 3 keeps the zero byte and what follows it; built from the literal
  // alone, the string would end after "a". Contents are thus compared as bytes, not as C strings.
  EXPECT_TRUE(FileManager::createFileAtPath(temp / "made", std::string("a\0b", 3)));
  EXPECT_EQ(FileManager::contentsAtPath(temp / "made"), std::string("a\0b", 3));
  EXPECT_TRUE(FileManager::moveItemAtPath(moved, temp / "elsewhere"));
  EXPECT_FALSE(FileManager::fileExistsAtPath(moved));
  EXPECT_EQ(FileManager::contentsAtPath(temp / "elsewhere"), "later");

  // Unlike the create and move above, this call is meant to overwrite, and it must leave no ".tmp"
  // file beside the target.
  EXPECT_TRUE(FileManager::writeContentsAtomically(kept, "replaced"));
  EXPECT_EQ(FileManager::contentsAtPath(kept), "replaced");
  EXPECT_FALSE(FileManager::fileExistsAtPath(kept + ".tmp"));

  EXPECT_FALSE(FileManager::contentsAtPath(temp / "missing", &error).has_value());
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  // On Linux a directory can be opened for reading and fails only at the read, so an error there
  // has to be reported as well.
  EXPECT_FALSE(FileManager::contentsAtPath(temp.path().string(), &error).has_value());
  EXPECT_EQ(error, std::errc::is_a_directory);
}

}  // namespace
}  // namespace corvanto::foundation
