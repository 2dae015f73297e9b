/*
 * Checks the list and poster answers of the media server by sending requests to its port. The
 * loaded record is state shared by both: /list returns it as pretty-printed JSON, while /post/
 * looks for the item whose posterpath ends with the requested name and sends that item's file.
 * Each load replaces the record, and requests made before the first one get an error status.
 */
#include "HttpTestSupport.h"

#include "platform/foundation/Value.h"

namespace corvanto::testing {
namespace {

using foundation::Value;

class ListTest : public MediaServerTest {};

TEST_F(ListTest, AnswersTheRecordAsLoadedAndEachReloadReplacesIt) {
  const RawResponse before = request(port, "/list");
  EXPECT_EQ(before.status, 501);
  EXPECT_EQ(before.body, errorPage(501));

  const Value first = Value::parse(R"({"items":[{"videopath":"/v/12.mp4","videopathreal":"/Movies/12.mp4",
      "posterpath":"/p/12.jpg","posterpathreal":"/Movies/12.jpg","title":"Été"}],"host":"desk","count":1,
      "ratio":0.5})");
  server->loadVideoListInfo(first);
  const RawResponse loaded = request(port, "/list");
  EXPECT_EQ(loaded.status, 200);
  EXPECT_EQ(loaded.value("Content-Type"), "application/json;charset=UTF-8");
  EXPECT_EQ(loaded.body, foundation::prettyPrintedJson(first));
  // Pins the spelling, with slashes escaped and spaces around the colon. Comparing parsed values
  // would not notice a change, since "\/" and "/" parse to the same text.
  EXPECT_NE(loaded.body.find(R"("videopathreal" : "\/Movies\/12.mp4")"), std::string::npos);
  EXPECT_EQ(Value::parse(loaded.body), first);

  // Has fewer keys than the first record, so anything left over from a merge would show in the
  // body.
  const Value second = {{"items", Value::array()}, {"host", "other"}};
  server->loadVideoListInfo(second);
  EXPECT_EQ(request(port, "/list").body, foundation::prettyPrintedJson(second));

  const RawResponse head = request(port, "/list", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  // HEAD announces the length that a GET would send, with no body.
  EXPECT_EQ(head.value("Content-Length"), std::to_string(foundation::prettyPrintedJson(second).size()));
}

class PosterTest : public MediaServerTest {};

TEST_F(PosterTest, ServesTheFirstMatchingItemsFileAsJpeg) {
  // These are PNG bytes in a .png file, yet image/jpeg is expected: the type follows neither the
  // content nor the extension.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + patternBytes(3000);
  writeFile(dir / "first.png", png);
  writeFile(dir / "second.jpg", "second");
  writeFile(dir / "empty.jpg", "");
  loadItems({item("/v/11.mp4", "", "/p/11.jpg", dir / "first.png"),
             item("/v/b.mp4", "", "/p/b11.jpg", dir / "second.jpg"),
             item("/v/e.mp4", "", "/p/7.empty.jpg", dir / "empty.jpg"),
             item("/v/m.mp4", "", "/p/3.missing.jpg", dir / "missing.jpg"),
             item("/v/d.mp4", "", "/p/4.dir.jpg", dir.path().string())});

  // 1.jpg ends both "/p/11.jpg" and "/p/b11.jpg": the first item wins.
  for (const std::string target : {"/post/1.jpg", "/post/11.jpg?size=small"}) {
    const RawResponse response = request(port, target);
    EXPECT_EQ(response.status, 200) << target;
    EXPECT_EQ(response.value("Content-Type"), "image/jpeg");
    EXPECT_EQ(response.body, png);
  }

  // An existing empty file is a success of length 0, unlike a missing one.
  const RawResponse empty = request(port, "/post/7.empty.jpg");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
  EXPECT_EQ(empty.value("Content-Type"), "image/jpeg");
  EXPECT_EQ(empty.value("Content-Length"), "0");

  const RawResponse head = request(port, "/post/1.jpg", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.value("Content-Length"), std::to_string(png.size()));
  EXPECT_EQ(head.body, "");

  // In turn: a matching item whose file is absent, one that names a directory, and a name that no
  // posterpath ends with.
  for (const std::string target : {"/post/3.missing.jpg", "/post/4.dir.jpg", "/post/9.none.jpg"}) {
    const RawResponse response = request(port, target);
    EXPECT_EQ(response.status, 404) << target;
    EXPECT_EQ(response.body, errorPage(404));
  }
}

TEST_F(PosterTest, NoRecordOrNoItemsIsNotFound) {
  EXPECT_EQ(request(port, "/post/1.jpg").status, 404);
  server->loadVideoListInfo({{"host", "desk"}});
  EXPECT_EQ(request(port, "/post/1.jpg").status, 404);
  // The first posterpath is a number and must be passed over; the second matches but its item
  // names no file.
  server->loadVideoListInfo({{"items", {{{"posterpath", 1}}, {{"posterpath", "/p/1.jpg"}}}}});
  EXPECT_EQ(request(port, "/post/1.jpg").status, 404);
}

}  // namespace
}  // namespace corvanto::testing
