/*
 * Checks that files whose names are not valid UTF-8 can be listed as text and still be fetched
 * over HTTP. A table test first pins down listedName() alone: valid UTF-8 passes unchanged, while
 * other names get percent escapes. A server test then takes a Latin-1 named video, poster and
 * subtitles through the whole round trip, feeding the names from the subtitle list back into the
 * requests.
 */
#include "HttpTestSupport.h"

#include "modules/httpserver/ListedName.h"
#include "platform/foundation/Url.h"

#include <gmock/gmock.h>

namespace corvanto::testing {
namespace {

using ::testing::UnorderedElementsAre;

TEST(ListedName, EscapesOnlyNamesThatAreNotUtf8) {
  // Once a name needs escaping, its own percent signs are escaped too, so that decoding gives back
  // the same bytes: "50%\xE9.srt" becomes "50%25%E9.srt", while the valid "Été 50%.srt" keeps its
  // bare percent. Valid sequences inside an invalid name stay as they are: in "\xC3\xA9\xE9" just
  // the last byte turns into %E9.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain.srt", "plain.srt"},
      {"Été 50%.srt", "Été 50%.srt"},
      {"\xF0\x9F\x98\x80.srt", "\xF0\x9F\x98\x80.srt"},
      {"a.caf\xE9.srt", "a.caf%E9.srt"},
      {"50%\xE9.srt", "50%25%E9.srt"},
      {"\xC3\xA9\xE9", "\xC3\xA9%E9"},
      {"\xC0\xAF", "%C0%AF"},                  // overlong "/"
      {"\xED\xA0\x80", "%ED%A0%80"},           // a surrogate
      {"\xF4\x90\x80\x80", "%F4%90%80%80"},    // above U+10FFFF
      {"\xE2\x82", "%E2%82"},                  // cut short
      {"\x80x\xFF", "%80x%FF"},
  };
  for (const auto& [name, listed] : cases) EXPECT_EQ(httpserver::listedName(name), listed) << name;
}

class NonUtf8NamesTest : public MediaServerTest {};

// A Latin-1 named video, poster and subtitles: the record names the files by file URL, the
// subtitle list by escaped names, and each comes back by the name a client was given.
TEST_F(NonUtf8NamesTest, FilesWithNamesThatAreNotUtf8AreServedByTheirListedNames) {
  const fs::path folder = dir.path() / "caf\xE9";
  fs::create_directory(folder);
  writeFile(folder / "caf\xE9.mp4", "video bytes");
  writeFile(folder / "caf\xE9.jpg", "poster bytes");
  writeFile(folder / "a.caf\xE9.srt", "latin-1 subtitle");
  writeFile(folder / "50%\xE9.srt", "percent subtitle");
  writeFile(folder / "Été.srt", "utf-8 subtitle");
  const std::string videoUrl = foundation::fileURLString((folder / "caf\xE9.mp4").string(), false);
  ASSERT_TRUE(videoUrl.ends_with("/caf%E9/caf%E9.mp4")) << videoUrl;
  loadItems({item("/video/12.mp4", videoUrl, "/post/12.jpg",
                  foundation::fileURLString((folder / "caf\xE9.jpg").string(), false))});
  // Without this no subtitle is admitted and the list stays empty.
  server->loadSubtitleFileFormats({"srt"});

  const RawResponse list = request(port, "/subtitle_list/12.mp4");
  ASSERT_EQ(list.status, 200);
  const auto names = foundation::Value::parse(list.body).get<std::vector<std::string>>();
  EXPECT_THAT(names, UnorderedElementsAre("a.caf%E9.srt", "50%25%E9.srt", "Été.srt"));
  const std::map<std::string, std::string> contents = {{"a.caf%E9.srt", "latin-1 subtitle"},
                                                       {"50%25%E9.srt", "percent subtitle"},
                                                       {"Été.srt", "utf-8 subtitle"}};
  // Each name goes into the path just as the list gave it, with no further encoding. An unexpected
  // name makes at() throw, which fails the test.
  for (const std::string& name : names) {
    const RawResponse subtitle = request(port, "/subtitle/12.mp4/" + name);
    EXPECT_EQ(subtitle.status, 200) << name;
    EXPECT_EQ(subtitle.body, contents.at(name)) << name;
  }

  const RawResponse video = request(port, "/video/12.mp4");
  EXPECT_EQ(video.status, 206);
  EXPECT_EQ(video.body, "video bytes");
  const RawResponse poster = request(port, "/post/12.jpg");
  EXPECT_EQ(poster.status, 200);
  EXPECT_EQ(poster.body, "poster bytes");
}

}  // namespace
}  // namespace corvanto::testing
