/*
 * Checks the subtitle list and the subtitle download against each other: a file is admitted by its
 * extension and by lying in the video's own folder, and what the list leaves out the download
 * refuses with 404. The fixture lays out folders and items for the odd cases, such as a missing
 * folder, a path without one and two items of the same name. Formats start empty and are loaded by
 * each test, since without them nothing is admitted.
 */
#include "HttpTestSupport.h"

#include <gmock/gmock.h>

namespace corvanto::testing {
namespace {

using foundation::Value;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class SubtitleEndpointTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    // The order matters, as create_directory() makes one level at a time. "mixed/e.srt" is a
    // folder named like a subtitle.
    for (const std::string folder : {"mixed", "cases", "mixed/e.srt"}) fs::create_directory(dir.path() / folder);
    for (const std::string name : {"a.srt", "b.ass", "c.txt", "d", "12.mp4"}) writeFile(dir / ("mixed/" + name), name);
    for (const std::string name : {"x.rt", "A.SRT", "en US.srt", "notes.txt", ".hidden.srt", "112.mp4"}) {
      writeFile(dir / ("cases/" + name), "content of " + name);
    }
    // 7.mp4 lies in a folder that does not exist, 6.mp4 has a path without a folder, and 5.mp4
    // appears twice, first in "mixed" and then in "cases".
    loadItems({item("/v/12.mp4", dir / "mixed/12.mp4"), item("/v/7.mp4", dir / "cases/missing/7.mp4"),
               item("/v/6.mp4", "6.mp4"), item("/v/5.mp4", dir / "mixed/12.mp4"),
               item("/v/5.mp4", dir / "cases/112.mp4")});
  }

  std::vector<std::string> subtitleList(const std::string& name) {
    const RawResponse response = request(port, "/subtitle_list/" + name);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.value("Content-Type"), "application/json;charset=UTF-8");
    // Parsing and printing again must give the same text, which holds the server to the
    // pretty-printed form without fixing the order of the names.
    EXPECT_EQ(response.body, foundation::prettyPrintedJson(Value::parse(response.body)));
    return Value::parse(response.body).get<std::vector<std::string>>();
  }
};

TEST_F(SubtitleEndpointTest, ListsTheAdmittedFilesOfTheVideosFolder) {
  EXPECT_TRUE(subtitleList("12.mp4").empty()) << "no formats loaded yet";

  server->loadSubtitleFileFormats({"srt", "ass"});
  // Of the rest, c.txt has another extension, d has none and e.srt is a folder.
  EXPECT_THAT(subtitleList("12.mp4"), UnorderedElementsAre("a.srt", "b.ass"));

  // Loading replaces the formats loaded before, so b.ass is gone. Both spellings admit a.srt, and
  // the list names a file once for each format that matches.
  server->loadSubtitleFileFormats({"srt", ".srt"});
  EXPECT_THAT(subtitleList("12.mp4"), ElementsAre("a.srt", "a.srt"));

  // "srt" ends with "rt" but not with "SRT"; hidden files count. The last of two matching
  // items decides the folder.
  server->loadSubtitleFileFormats({"srt"});
  EXPECT_THAT(subtitleList("5.mp4"), UnorderedElementsAre("x.rt", "en US.srt", ".hidden.srt"));
}

TEST_F(SubtitleEndpointTest, ListIsNotFoundWithoutAFolder) {
  server->loadSubtitleFileFormats({"srt"});
  for (const std::string name : {"7.mp4", "6.mp4", "4.none.mp4"}) {
    const RawResponse response = request(port, "/subtitle_list/" + name);
    EXPECT_EQ(response.status, 404) << name;
    EXPECT_EQ(response.body, errorPage(404));
  }
}

TEST_F(SubtitleEndpointTest, ServesAListedFileAndReportsItOnStandardOutput) {
  server->loadSubtitleFileFormats({"srt", "ass"});
  ::testing::internal::CaptureStdout();
  const RawResponse response = request(port, "/subtitle/12.mp4/a.srt");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(response.body, "a.srt");
  // The line must be printed by the time the client has its answer, and it names the video, not
  // the subtitle.
  EXPECT_EQ(printed, "Finished /poster fileId:12.mp4\n");

  // Percent-decoded name, and the last matching item's folder.
  const RawResponse encoded = request(port, "/subtitle/5.mp4/en%20US.srt");
  EXPECT_EQ(encoded.status, 200);
  EXPECT_EQ(encoded.body, "content of en US.srt");
}

TEST_F(SubtitleEndpointTest, RefusesWhatTheListWouldNotList) {
  server->loadSubtitleFileFormats({"srt", "ass"});
  // The last target decodes to "../cases/x.rt", a file that exists and that the list of 5.mp4
  // admits, so lying outside the folder of 12.mp4 is what rules it out. "%2E%2E" likewise decodes
  // to "..".
  for (const std::string target :
       {"/subtitle/5.mp4/notes.txt", "/subtitle/5.mp4/A.SRT", "/subtitle/12.mp4/e.srt", "/subtitle/12.mp4/",
        "/subtitle/12.mp4/.", "/subtitle/12.mp4/..", "/subtitle/12.mp4/%2E%2E", "/subtitle/12.mp4/z.srt",
        "/subtitle/6.mp4/a.srt", "/subtitle/4.none.mp4/a.srt", "/subtitle/12.mp4/..%2Fcases%2Fx.rt"}) {
    const RawResponse response = request(port, target);
    EXPECT_EQ(response.status, 404) << target;
    EXPECT_EQ(response.body, errorPage(404));
  }
  // An empty list takes back the earlier formats, so even a.srt is refused.
  server->loadSubtitleFileFormats(Value::array());
  EXPECT_EQ(request(port, "/subtitle/12.mp4/a.srt").status, 404);
}

// A link named like a subtitle counts only when it leads to a regular file of the same folder:
// any device could otherwise read whatever the link names, once one lies beside a video.
TEST_F(SubtitleEndpointTest, LinksOutOfTheFolderAreNeitherListedNorServed) {
  const fs::path folder = dir.path() / "linked";
  fs::create_directory(folder);
  writeFile(folder / "13.mp4", "video");
  writeFile(folder / "real.srt", "real subtitle");
  writeFile(dir / "secret.txt", "secret");
  // The first three lead to a file outside, a folder and a device; the last two lead to real.srt,
  // "around.srt" by leaving the folder and coming back. What counts is where a link ends, not how
  // its target is written.
  fs::create_symlink(dir / "secret.txt", folder / "x.srt");
  fs::create_symlink(dir.path() / "cases", folder / "folder.srt");
  fs::create_symlink("/dev/null", folder / "device.srt");
  fs::create_symlink("real.srt", folder / "alias.srt");
  fs::create_symlink("../linked/real.srt", folder / "around.srt");
  loadItems({item("/v/13.mp4", folder / "13.mp4")});
  server->loadSubtitleFileFormats({"srt"});

  EXPECT_THAT(subtitleList("13.mp4"), UnorderedElementsAre("real.srt", "alias.srt", "around.srt"));
  for (const std::string name : {"real.srt", "alias.srt", "around.srt"}) {
    const RawResponse served = request(port, "/subtitle/13.mp4/" + name);
    EXPECT_EQ(served.status, 200) << name;
    EXPECT_EQ(served.body, "real subtitle") << name;
  }
  for (const std::string name : {"x.srt", "folder.srt", "device.srt"}) {
    const RawResponse refused = request(port, "/subtitle/13.mp4/" + name);
    EXPECT_EQ(refused.status, 404) << name;
    EXPECT_EQ(refused.body, errorPage(404)) << name;
  }
}

}  // namespace
}  // namespace corvanto::testing
