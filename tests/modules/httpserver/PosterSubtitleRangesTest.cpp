/*
 * Checks whole, partial and refused answers for posters and subtitles, with the same expectations
 * for both apart from the content type. The fixture writes one byte pattern as a .jpg and as a
 * .srt beside a video, so a single table of ranges serves both targets. One test compares status,
 * headers and bytes for each range; the other sends several requests over one raw connection to
 * show that an answer ends where the next can begin.
 */
#include "HttpTestSupport.h"

namespace corvanto::testing {
namespace {

// Posters and subtitle files stream from disk; their answers keep the shape clients know.
class PosterSubtitleRangesTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    writeFile(dir / "12.mp4", "video");
    writeFile(dir / "12.srt", content);
    writeFile(dir / "12.jpg", content);
    loadItems({item("/v/12.mp4", dir / "12.mp4", "/p/12.jpg", dir / "12.jpg")});
    server->loadSubtitleFileFormats({"srt"});
  }

  // Three chunks and a bit, so a wrong offset past the first chunk shows.
  const std::string content = patternBytes(3 * 8192 + 1000);
  const std::vector<std::pair<std::string, std::string>> targets = {
      {"/post/12.jpg", "image/jpeg"}, {"/subtitle/12.mp4/12.srt", "application/octet-stream"}};
};

TEST_F(PosterSubtitleRangesTest, RangesAreAnsweredOneAtATimeOrAsTheWholeFile) {
  struct Case {
    std::string range;
    int status;
    std::string contentRange;
    std::size_t offset;
    std::size_t length;
  };
  const std::size_t size = content.size();
  const std::string total = "/" + std::to_string(size);
  // The size is 3 * 8192 + 1000 = 25576, so the last byte is 25575. "bytes=8000-20000" includes
  // both ends and gives 20000 - 8000 + 1 = 12001 bytes, crossing the chunk borders at 8192 and
  // 16384. "bytes=20000-999999" is cut at the end of the file and gives 5576 bytes. Two ranges
  // fall back to the whole file with 200, and a start equal to the size lies just past the last
  // byte, hence 416.
  const std::vector<Case> cases = {
      {"", 200, "", 0, size},
      {"bytes=0-99", 206, "bytes 0-99" + total, 0, 100},
      {"bytes=8000-20000", 206, "bytes 8000-20000" + total, 8000, 12001},
      {"bytes=-500", 206, "bytes " + std::to_string(size - 500) + "-" + std::to_string(size - 1) + total, size - 500,
       500},
      {"bytes=20000-999999", 206, "bytes 20000-" + std::to_string(size - 1) + total, 20000, size - 20000},
      {"bytes=0-1, 10-11", 200, "", 0, size},
      {"bytes=" + std::to_string(size) + "-", 416, "bytes */" + std::to_string(size), 0, 0},
  };
  for (const auto& [target, contentType] : targets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(target + " " + c.range);
      const RawResponse response = request(port, target, c.range.empty() ? "" : "Range: " + c.range + "\r\n");
      EXPECT_EQ(response.status, c.status);
      EXPECT_EQ(response.value("Content-Range"), c.contentRange);
      if (c.status == 416) {
        EXPECT_EQ(response.body, errorPage(416));
        continue;
      }
      EXPECT_EQ(response.value("Content-Type"), contentType);
      EXPECT_EQ(response.value("Content-Length"), std::to_string(c.length));
      EXPECT_EQ(response.body, content.substr(c.offset, c.length));
    }
  }
}

TEST_F(PosterSubtitleRangesTest, TheConnectionServesTheNextRequestAndHeadHasNoBody) {
  for (const auto& [target, contentType] : targets) {
    SCOPED_TRACE(target);
    const int fd = connectLoopback(port);
    std::string received;
    char buffer[65536];
    // Two answers on one connection: the first must end normally for the second to come.
    for (const std::string method : {"GET", "HEAD", "GET"}) {
      sendAll(fd, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      // A HEAD answer names the full Content-Length but sends no body, so that header cannot tell
      // the loop when to stop.
      const std::size_t expected = method == "HEAD" ? 0 : content.size();
      RawResponse response;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < end) {
        response = parseResponse(received);
        // Everything received so far is parsed again on each round; a status of 0 counts as no
        // answer yet.
        if (response.status != 0 && response.body.size() >= expected) break;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
      }
      EXPECT_EQ(response.status, 200) << method;
      EXPECT_EQ(response.value("Content-Length"), std::to_string(content.size())) << method;
      EXPECT_EQ(response.body, content.substr(0, expected)) << method;
      // The next answer must be parsed from its own first byte.
      received.clear();
    }
    ::close(fd);
  }
}

}  // namespace
}  // namespace corvanto::testing
