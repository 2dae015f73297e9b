#include "platform/foundation/ScriptPath.h"

#include <gtest/gtest.h>

namespace corvanto::foundation {
namespace {

TEST(ScriptPath, UtfEightPathsStayAsTheyAreAndOthersRoundTripAsFileUrls) {
  struct Case {
    std::string path;
    std::string scriptPath;
  };
  const Case cases[] = {
      {"/videos/été 100%.mp4", "/videos/été 100%.mp4"},
      {"/videos/vid\xE9o.mp4", "file:///videos/vid%E9o.mp4"},
      // Once a path travels as a URL, its literal "%" and blanks are escaped too.
      {"/a b/100%\xFF.mkv", "file:///a%20b/100%25%FF.mkv"},
      // Overlong forms, surrogates and a cut sequence are not UTF-8.
      {"/x/\xC0\xAF", "file:///x/%C0%AF"},
      {"/x/\xED\xA0\x80", "file:///x/%ED%A0%80"},
      {"/x/\xE2\x82", "file:///x/%E2%82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scriptPathOf(c.path), c.scriptPath) << c.path;
    EXPECT_EQ(filePathOf(c.scriptPath), c.path) << c.scriptPath;
  }
}

TEST(ScriptPath, DisplayNamesReplaceEachStrayByte) {
  EXPECT_EQ(displayName("vid\xE9o.mp4"), "vid\xEF\xBF\xBDo.mp4");
  EXPECT_EQ(displayName("\xE2\x82 \xF0\x9F\x8E\xAC"), "\xEF\xBF\xBD\xEF\xBF\xBD \xF0\x9F\x8E\xAC");
  EXPECT_EQ(displayName("plain"), "plain");
}

}  // namespace
}  // namespace corvanto::foundation
