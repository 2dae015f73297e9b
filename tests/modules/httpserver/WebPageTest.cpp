/*
 * These tests send raw HTTP requests to a running media server and compare status, headers and
 * body with what its web page routes owe. One fixture fills a page folder before the base
 * fixture's SetUp, and a second builds on it with videos, subtitle files and a loaded video list.
 * The requests then go from the page's files to the JSON library, and from the library's URLs to
 * the converted subtitles. The conversion from SubRip to WebVTT is also tested directly, without a
 * server.
 */
#include "HttpTestSupport.h"

#include "modules/httpserver/WebVtt.h"
#include "platform/foundation/HostName.h"

#include <gmock/gmock.h>

namespace corvanto::testing {
namespace {

using foundation::Value;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The host header is a whole header line with its line end, or empty to send a request with no
// Host at all. Extra headers take the same form, since the blank line that ends the request
// follows them directly.
RawResponse requestWithHost(int port, const std::string& target, const std::string& hostHeader,
                            const std::string& extraHeaders = "") {
  return rawExchange(port, "GET " + target + " HTTP/1.1\r\n" + hostHeader + "Connection: close\r\n" + extraHeaders + "\r\n",
                     ReadUntil::Answered, false);
}

class WebPageTest : public MediaServerTest {
 protected:
  void SetUp() override {
    // The folder and its files are in place before the base SetUp runs, so whatever it does with
    // pageFolder finds them there.
    pageFolder = (dir.path() / "page").string();
    fs::create_directories(pageFolder);
    writeFile(pageFolder + "/index.html", "<!doctype html><title>page</title>");
    writeFile(pageFolder + "/page.css", "body{}");
    writeFile(pageFolder + "/page.js", "'use strict';");
    // This file exists on purpose: a refusal of /web/notes.txt then shows that being in the folder
    // is not enough to be served.
    writeFile(pageFolder + "/notes.txt", "not part of a page");
    MediaServerTest::SetUp();
  }

  // Used for refusals as well as for successes, so a 403 must carry the same headers. The policy
  // is checked by substring and may gain further directives, but any Access-Control-Allow-Origin
  // header fails the check.
  static void expectPageHeaders(const RawResponse& response) {
    EXPECT_THAT(response.value("Content-Security-Policy"), HasSubstr("default-src 'none'"));
    EXPECT_THAT(response.value("Content-Security-Policy"), HasSubstr("script-src 'self'"));
    EXPECT_EQ(response.value("X-Content-Type-Options"), "nosniff");
    EXPECT_TRUE(response.values("Access-Control-Allow-Origin").empty());
  }
};

TEST_F(WebPageTest, ServesItsFilesWithTheirTypesAndAnswers304ToAKnownVersion) {
  const struct {
    std::string target;
    std::string body;
    std::string type;
  } files[] = {{"/", "<!doctype html><title>page</title>", "text/html; charset=utf-8"},
               {"/web/index.html", "<!doctype html><title>page</title>", "text/html; charset=utf-8"},
               {"/web/page.css", "body{}", "text/css; charset=utf-8"},
               {"/web/page.js", "'use strict';", "text/javascript; charset=utf-8"}};
  for (const auto& file : files) {
    const RawResponse first = request(port, file.target);
    EXPECT_EQ(first.status, 200) << file.target;
    EXPECT_EQ(first.body, file.body) << file.target;
    EXPECT_EQ(first.value("Content-Type"), file.type) << file.target;
    EXPECT_EQ(first.value("Cache-Control"), "no-cache") << file.target;
    expectPageHeaders(first);
    const std::string etag = first.value("ETag");
    ASSERT_FALSE(etag.empty()) << file.target;

    // The known tag comes second in the list, after a weak one that does not match. The server
    // must look through the whole list; comparing the header with its own tag as one string would
    // answer 200 here.
    const RawResponse again = request(port, file.target, "If-None-Match: W/\"other\", " + etag + "\r\n");
    EXPECT_EQ(again.status, 304) << file.target;
    EXPECT_TRUE(again.body.empty()) << file.target;
    EXPECT_EQ(request(port, file.target, "If-None-Match: \"other\"\r\n").status, 200) << file.target;
  }
  // A range of a page file is answered with the whole file.
  EXPECT_EQ(request(port, "/web/page.css", "Range: bytes=0-1\r\n").body, "body{}");

  // The last target holds an encoded slash, which must not lead to a file either. Both 404 and 501
  // are accepted, as long as the body is an error page.
  for (const std::string target : {"/web/notes.txt", "/web/missing.js", "/web/", "/web/a%2Fb.js"}) {
    const RawResponse response = request(port, target);
    EXPECT_TRUE(response.status == 404 || response.status == 501) << target << " " << response.status;
    EXPECT_THAT(response.body, HasSubstr("Error Status")) << target;
  }
  // Paths of neither the page nor the media routes still get 501.
  EXPECT_EQ(request(port, "/index.html").status, 501);
  // /webx begins with the same letters as /web, so a route matched by bare prefix would wrongly
  // take this request.
  EXPECT_EQ(request(port, "/webx/page.js").status, 501);
}

TEST_F(WebPageTest, AnswersOnlyToThisComputersNamesAndAddresses) {
  loadItems({});
  const std::string name = foundation::hostName();
  // The part before the first dot gets the .local ending: "studio.lan" gives "studio.local". For a
  // name without a dot, find returns npos and substr keeps the whole name.
  const std::string local = name.substr(0, name.find('.')) + ".local";
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"Host: 127.0.0.1:" + std::to_string(port) + "\r\n", 200},
      {"Host: 192.168.1.20\r\n", 200},
      {"Host: [::1]:" + std::to_string(port) + "\r\n", 200},
      {"Host: [fe80::1]\r\n", 200},
      {"Host: localhost\r\n", 200},
      {"Host: LOCALHOST.:8090\r\n", 200},
      {"Host: " + name + "\r\n", 200},
      {"Host: " + local + ":8090\r\n", 200},
      {"Host: evil.example\r\n", 403},
      {"Host: evil.example:" + std::to_string(port) + "\r\n", 403},
      {"Host: 127.0.0.1.evil.example\r\n", 403},
      {"Host: localhost.evil.example\r\n", 403},
      {"Host: " + name + ".evil.example\r\n", 403},
      {"Host: localhost:http\r\n", 403},
      {"Host: [::1\r\n", 403},
      {"Host: [::1]x\r\n", 403},
      {"Host: 127.1\r\n", 403},
      {"Host: \r\n", 403},
      {"", 403},
  };
  // A page file, a script and the library are all tried, so the Host check has to come before each
  // kind of answer.
  for (const std::string target : {"/", "/web/page.js", "/web/library.json"}) {
    for (const auto& entry : cases) {
      const RawResponse response = requestWithHost(port, target, entry.host);
      EXPECT_EQ(response.status, entry.status) << target << " with " << entry.host;
      expectPageHeaders(response);
      if (entry.status == 403) {
        EXPECT_EQ(response.body, errorPage(403));
      }
    }
  }
  // The media routes answer as they always have, whatever the name.
  EXPECT_EQ(requestWithHost(port, "/list", "Host: evil.example\r\n").status, 200);
}

// Adds a shared folder with two videos and a folder with a single one, because the number of
// videos in a folder decides which subtitle files belong to each.
class WebLibraryTest : public WebPageTest {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    // create_directory makes one level only, so solo has to come before solo/folder.srt. The
    // latter is a folder with a subtitle file's name, which must be neither listed nor served.
    for (const std::string folder : {"shared", "solo", "solo/folder.srt"}) fs::create_directory(dir.path() / folder);
    // Filmography.srt starts with "Film" but has no dot after it, and notes.srt matches neither
    // video. Both must stay out of the film's subtitles.
    for (const std::string name : {"Film.mp4", "Film.en.srt", "Film.fr.vtt", "Film.ass", "Filmography.srt",
                                   "Other.mp4", "Other.srt", "notes.srt"}) {
      writeFile(dir / ("shared/" + name), "x");
    }
    writeFile(dir / "solo/Solo.mkv", "x");
    // One cue with everything the conversion handles: CRLF line ends, a comma in the times,
    // coordinates after them, a byte that is é in Latin-1 but not valid UTF-8, and an arrow inside
    // the text.
    writeFile(dir / "solo/subtitles.srt", "1\r\n00:00:01,000 --> 00:00:02,500 X1:10 X2:20\r\nCaf\xe9 --> bar\r\n\r\n");
    server->loadSubtitleFileFormats({"srt", "ass", "vtt"});
    Value film = item("/video/1.mp4", dir / "shared/Film.mp4", "/post/1.jpg", dir / "1.jpg");
    film.update({{"id", 1}, {"title", "<img src=x onerror=alert(1)>"}, {"duration", 61.5}, {"size", 1234},
                 {"added", 1765000000000}, {"width", 320}, {"height", 240}});
    Value other = item("/video/2.mp4", dir / "shared/Other.mp4", "/post/2.jpg", "");
    other.update({{"id", 2}, {"title", "Other"}});
    Value solo = item("/video/3.mkv", dir / "solo/Solo.mkv", "/post/3.jpg", dir / "3.jpg");
    solo.update({{"id", 3}, {"title", "Solo"}});
    // The tests find the videos by position, so this order makes film item 0, other item 1 and
    // solo item 2.
    server->loadVideoListInfo(Value{{"name", "Corvanto on test"}, {"items", {film, other, solo}}});
  }

  Value library() {
    const RawResponse response = request(port, "/web/library.json");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_THAT(response.body, Not(HasSubstr(dir.path().string()))) << "no path of the file system";
    return Value::parse(response.body);
  }

  // Keeps the order of the answer. ElementsAre compares in order, so the film's three files must
  // come sorted by name.
  static std::vector<std::string> subtitleNames(const Value& item) {
    std::vector<std::string> names;
    for (const auto& subtitle : item["subtitles"]) names.push_back(subtitle["name"]);
    return names;
  }
};

TEST_F(WebLibraryTest, DescribesEachVideoWithTheUrlsThePagePlays) {
  const Value page = library();
  EXPECT_EQ(page["name"], "Corvanto on test");
  ASSERT_EQ(page["items"].size(), 3u);
  const Value& film = page["items"][0];
  EXPECT_EQ(film["id"], 1);
  // The title arrives unchanged, not escaped for HTML, so a page must insert it as text and not as
  // markup.
  EXPECT_EQ(film["title"], "<img src=x onerror=alert(1)>");
  EXPECT_EQ(film["duration"], 61.5);
  EXPECT_EQ(film["size"], 1234);
  EXPECT_EQ(film["added"], 1765000000000);
  EXPECT_EQ(film["type"], "mp4");
  EXPECT_EQ(film["media"], "/video/1.mp4");
  EXPECT_EQ(film["thumbnail"], "/post/1.jpg");
  // Two videos share the folder: each has the files named after it, and only SubRip and
  // WebVTT play in the page.
  EXPECT_THAT(subtitleNames(film), ElementsAre("Film.ass", "Film.en.srt", "Film.fr.vtt"));
  // A format that can't be played is still listed with its name, but without the "vtt" key.
  EXPECT_FALSE(film["subtitles"][0].contains("vtt"));
  EXPECT_EQ(film["subtitles"][1]["file"], "/subtitle/1.mp4/Film.en.srt");
  EXPECT_EQ(film["subtitles"][1]["vtt"], "/web/vtt/1.mp4/Film.en.srt");
  EXPECT_THAT(subtitleNames(page["items"][1]), ElementsAre("Other.srt"));
  EXPECT_TRUE(page["items"][1]["thumbnail"].is_null()) << "no thumbnail file";
  // The one video of a folder has all its subtitle files.
  EXPECT_THAT(subtitleNames(page["items"][2]), ElementsAre("subtitles.srt"));
  EXPECT_EQ(page["items"][2]["type"], "mkv");

  // The tag is kept across the change of list below: it gives 304 while the list is the same and
  // 200 once the list is empty, so it has to follow the content.
  const RawResponse first = request(port, "/web/library.json");
  EXPECT_EQ(request(port, "/web/library.json", "If-None-Match: " + first.value("ETag") + "\r\n").status, 304);
  loadItems({});
  EXPECT_TRUE(library()["items"].empty());
  EXPECT_EQ(request(port, "/web/library.json", "If-None-Match: " + first.value("ETag") + "\r\n").status, 200);
}

TEST_F(WebLibraryTest, GivesTheSubtitlesItListsAsWebVtt) {
  const RawResponse solo = request(port, "/web/vtt/3.mkv/subtitles.srt");
  EXPECT_EQ(solo.status, 200);
  EXPECT_EQ(solo.value("Content-Type"), "text/vtt; charset=utf-8");
  // The comma became a dot, the coordinates are gone, byte E9 became é in UTF-8, and the arrow in
  // the text lost a dash, since WebVTT does not allow "-->" in cue text.
  EXPECT_EQ(solo.body, "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.500\nCaf\u00e9 -> bar\n\n");
  // A .vtt file is passed through as it is: its one letter comes back without a WEBVTT header.
  EXPECT_EQ(request(port, "/web/vtt/1.mp4/Film.fr.vtt").body, "x");

  // Only subtitles listed with a "vtt" URL are served. In order: a format that isn't converted, a
  // file of no video, another video's file, a folder, an encoded path out of the folder, an
  // unknown video and an empty name.
  for (const std::string target :
       {"/web/vtt/1.mp4/Film.ass", "/web/vtt/1.mp4/notes.srt", "/web/vtt/1.mp4/Other.srt", "/web/vtt/3.mkv/folder.srt",
        "/web/vtt/1.mp4/..%2F..%2F3.jpg", "/web/vtt/9.mp4/Film.en.srt", "/web/vtt/1.mp4/"}) {
    EXPECT_EQ(request(port, target).status, 404) << target;
  }
}

TEST(WebVtt, RewritesSubRipTimingsAndText) {
  // Fractions are read as decimals: ",5" becomes ".500" and ",45" becomes ".450", while short
  // hours, minutes and seconds are padded to two digits. The byte order mark is dropped, lone
  // carriage returns end lines, and bytes 93 and 94 become curly quotes as in Windows-1252. The
  // mark's literal is split before the "2", which would otherwise be read as part of the hex
  // escape. The last case must get through a line of 100000 letters.
  const struct {
    std::string subRip;
    std::string webVtt;
  } cases[] = {
      {"1\n00:00:01,000 --> 00:00:02,000\nHello\n", "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\nHello\n"},
      {"\xEF\xBB\xBF" "2\r\n0:0:1,5 --> 1:02:03,45\r\n<i>It's</i>\r\n", "WEBVTT\n\n2\n00:00:01.500 --> 01:02:03.450\n<i>It's</i>\n"},
      {"3\r00:00:01.000-->00:00:02.000\r\x93quoted\x94\r", "WEBVTT\n\n3\n00:00:01.000 --> 00:00:02.000\n\u201cquoted\u201d\n"},
      {"", "WEBVTT\n\n"},
      {std::string(100000, 'a') + " --> b", "WEBVTT\n\n" + std::string(100000, 'a') + " -> b\n"},
  };
  for (const auto& entry : cases) EXPECT_EQ(httpserver::webVttOfSubRip(entry.subRip), entry.webVtt) << entry.subRip.substr(0, 60);
}

}  // namespace
}  // namespace corvanto::testing
