/*
 * Pins how URL text and file paths turn into each other. Parsing gives a scheme and a decoded path
 * or nothing at all, decoding also runs on bare text, and building goes from a path to an escaped
 * file URL, which the last test parses again.
 */
#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

namespace corvanto::foundation {
namespace {

TEST(Url, ParsesFileUrlsAndPlainPaths) {
  const struct {
    const char* text;
    const char* scheme;
    const char* path;
  } cases[] = {
      {"file:///a/My%20Clip.mp4", "file", "/a/My Clip.mp4"},
      {"file://localhost/Users/u/x.mkv", "file", "/Users/u/x.mkv"},
      {"/a/b.mp4", "", "/a/b.mp4"},
      {"file:///a/%E6%97%A5.mp4", "file", "/a/\xE6\x97\xA5.mp4"},
      {"file:///a/b.mp4?x=1#t", "file", "/a/b.mp4"},
      {"http://host:8090/video/1.mp4", "http", "/video/1.mp4"},
  };
  for (const auto& c : cases) {
    const auto url = Url::urlWithString(c.text);
    // ASSERT leaves the whole test here, so an empty result is never dereferenced below.
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
  }
}

TEST(Url, RefusesTextThatNoUrlCanHold) {
  for (const char* text : {"/a/My Clip.mp4", "file:///a/b%2.mp4", "file:///a/b%zz", "/a/<b>",
                           "/a/\xE6\x97\xA5.mp4", "/a/b#c#d", "/a/\"q\""}) {
    EXPECT_FALSE(Url::urlWithString(text).has_value()) << text;
  }
}

TEST(Url, PercentDecodeLeavesBrokenEscapesAlone) {
  EXPECT_EQ(percentDecode("en%20US.srt"), "en US.srt");
  EXPECT_EQ(percentDecode("100%"), "100%");
  EXPECT_EQ(percentDecode("a+b"), "a+b");
}

// "100%.mp4" has to become "100%25.mp4": a bare percent sign would be read as a broken escape and
// the URL refused. A folder path ending in a slash gets no second one.
TEST(Url, FileUrlEscapesWhatAPathCannotHoldAndMarksFolders) {
  const struct {
    const char* path;
    bool isDirectory;
    const char* url;
  } cases[] = {
      {"/Applications/My App/lib/corvanto", true, "file:///Applications/My%20App/lib/corvanto/"},
      {"/a/\xC3\xA9t\xC3\xA9 100%.mp4", false, "file:///a/%C3%A9t%C3%A9%20100%25.mp4"},
      {"/a/b/", true, "file:///a/b/"},
      {"/a/[x]#?\"<>", false, "file:///a/%5Bx%5D%23%3F%22%3C%3E"},
      {"/keep/-._~!$&'()*+,;=:@", false, "file:///keep/-._~!$&'()*+,;=:@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileURLString(c.path, c.isDirectory), c.url) << c.path;
    // A folder's URL can hold a slash that its path lacks, so only file rows must come back
    // unchanged.
    if (!c.isDirectory) {
      EXPECT_EQ(Url::urlWithString(c.url)->path(), c.path) << "round trip of " << c.path;
    }
  }
}

}  // namespace
}  // namespace corvanto::foundation
