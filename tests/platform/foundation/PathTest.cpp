/*
 * Pins the path functions as plain text operations: the paths are literals, and nothing is created
 * on disk for them.
 */
#include "platform/foundation/Path.h"

#include <gtest/gtest.h>

namespace corvanto::foundation {
namespace {

// A trailing slash is ignored, so "/tmp/lock/" splits into "/tmp" and "lock", while the root stays
// "/" in both parts. The extension starts after the last dot of the last component:
// "archive.tar.gz" gives "gz", and the dot in "/a.b/noext" does not count. A leading dot alone, or
// a dot with nothing after it, gives no extension.
TEST(PathFunctions, FollowFoundationSemantics) {
  const struct {
    const char* path;
    const char* last;
    const char* deleting;
    const char* extension;
  } cases[] = {
      {"/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff"},
      {"/Movies/a.mp4", "a.mp4", "/Movies", "mp4"},
      {"/tmp/lock/", "lock", "/tmp", ""},
      {"/tmp/", "tmp", "/", ""},
      {"/tmp", "tmp", "/", ""},
      {"/", "/", "/", ""},
      {"", "", "", ""},
      {"scratch.tiff", "scratch.tiff", "", "tiff"},
      {"/a/.hidden", ".hidden", "/a", ""},
      {"/a/archive.tar.gz", "archive.tar.gz", "/a", "gz"},
      {"/a.b/noext", "noext", "/a.b", ""},
      {"/a/trailing.", "trailing.", "/a", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.deleting) << c.path;
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
  }
}

TEST(PathFunctions, AppendsWithOneSlash) {
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "a.jpg"), "/tmp/a.jpg");
  EXPECT_EQ(stringByAppendingPathComponent("/tmp/", "a.jpg"), "/tmp/a.jpg");
  EXPECT_EQ(stringByAppendingPathComponent("/", "a.jpg"), "/a.jpg");
  EXPECT_EQ(stringByAppendingPathComponent("", "a.jpg"), "a.jpg");
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "sub/b"), "/tmp/sub/b");
  // A leading slash on the second part does not restart the path at the root, as it would with
  // std::filesystem's operator/.
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "/b"), "/tmp/b");
}

// The comparison is on characters, not on path components, so "1.mp4" matches "/video/11.mp4"
// although the file names differ. A suffix longer than the text is simply no match, and an empty
// one never matches, unlike with std::string::ends_with.
TEST(PathFunctions, SuffixTestIsLiteralAndEmptyMatchesNothing) {
  EXPECT_TRUE(hasSuffix("/video/11.mp4", "1.mp4"));
  EXPECT_TRUE(hasSuffix("srt", "rt"));
  EXPECT_FALSE(hasSuffix("srt", "SRT"));
  EXPECT_FALSE(hasSuffix("a", "ba"));
  EXPECT_FALSE(hasSuffix("anything", ""));
  EXPECT_FALSE(hasSuffix("", ""));
}

}  // namespace
}  // namespace corvanto::foundation
