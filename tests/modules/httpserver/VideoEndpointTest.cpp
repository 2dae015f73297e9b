/*
 * Checks how videos are streamed: which item a name picks, which bytes and headers each kind of
 * Range brings, and what happens when nothing can be sent. A request without a Range gets the
 * whole file as 206 with its own headers and a closed connection, one range gets that part,
 * several fall back to the whole-file answer, and a range past the end gets 416. The fixture
 * writes small files with known bytes, so answers can be compared with slices of the source; the
 * last test streams a large one to a reader that pauses.
 */
#include "HttpTestSupport.h"

namespace corvanto::testing {
namespace {

using Strings = std::vector<std::string>;

class VideoEndpointTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    writeFile(dir / "ten.mp4", ten);
    writeFile(dir / "sixteen.mp4", sixteen);
    writeFile(dir / "empty.mp4", "");
    writeFile(dir / "other.mp4", "other");
    writeFile(dir / "été.mp4", "été");
    loadItems({item("/v/10.mp4", dir / "ten.mp4"), item("/v/110.mp4", dir / "other.mp4"),
               item("/v/16.mp4", dir / "sixteen.mp4"), item("/v/0.empty.mp4", dir / "empty.mp4"),
               item("/v/9.missing.mp4", dir / "missing.mp4"), item("/v/8.dir.mp4", dir.path().string()),
               item("/v/1.été.mp4", dir / "été.mp4")});
  }

  // With chunks of 8192 bytes, 10000 ends inside the second chunk and 16384 exactly at its end.
  const std::string ten = patternBytes(10000);
  const std::string sixteen = patternBytes(16384);
};

TEST_F(VideoEndpointTest, WithoutRangeTheWholeFileComesAs206WithContentRangeTwiceAndTheConnectionEnds) {
  for (const auto& [name, content] : {std::pair{"10.mp4", ten}, std::pair{"16.mp4", sixteen}}) {
    SCOPED_TRACE(name);
    const std::string length = std::to_string(content.size());
    const RawResponse response = rawExchange(
        port, "GET /video/" + std::string(name) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", ReadUntil::Closed, false,
        std::chrono::seconds(3));
    EXPECT_EQ(response.status, 206);
    const std::string range = "bytes 0-" + std::to_string(content.size() - 1) + "/" + length;
    EXPECT_EQ(response.values("Content-Range"), (Strings{range, range}));
    EXPECT_EQ(response.value("Content-Length"), length);
    EXPECT_EQ(response.values("Connection").front(), "Keep-Alive");
    EXPECT_EQ(response.value("Content-Transfer-Encoding"), "binary");
    EXPECT_EQ(response.value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(response.body, content);
    EXPECT_TRUE(response.closed) << "a video answer ends its connection";
  }
}

TEST_F(VideoEndpointTest, RangesAreServedAsRfc9110Says) {
  struct Case {
    std::string range;
    std::string contentRange;
    std::size_t offset;
    std::size_t length;
  };
  // Both ends of a range count, so "bytes=8191-8192" is two bytes, one on each side of the chunk
  // border. Ends past the file are cut: "bytes=9990-20000" stops at 9999 and leaves 10 bytes, and
  // a suffix of 20000 takes all 10000. In the last case the second range starts past the end and
  // drops out, which leaves a single range and its plain answer.
  const std::vector<Case> cases = {
      {"bytes=0-99", "bytes 0-99/10000", 0, 100},
      {"bytes=9000-", "bytes 9000-9999/10000", 9000, 1000},
      {"bytes=-500", "bytes 9500-9999/10000", 9500, 500},
      {"bytes=9990-20000", "bytes 9990-9999/10000", 9990, 10},
      {"bytes=-20000", "bytes 0-9999/10000", 0, 10000},
      {"bytes=8191-8192", "bytes 8191-8192/10000", 8191, 2},
      {"bytes=0-99, 20000-", "bytes 0-99/10000", 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const RawResponse response = request(port, "/video/10.mp4", "Range: " + c.range + "\r\n");
    EXPECT_EQ(response.status, 206);
    // A single range, even one that covers the whole file, brings one Content-Range and none of
    // the extra whole-file headers.
    EXPECT_EQ(response.values("Content-Range"), Strings{c.contentRange});
    EXPECT_EQ(response.value("Content-Length"), std::to_string(c.length));
    EXPECT_EQ(response.value("Content-Type"), "application/octet-stream");
    EXPECT_TRUE(response.values("Content-Transfer-Encoding").empty());
    for (const auto& connection : response.values("Connection")) EXPECT_NE(connection, "Keep-Alive");
    EXPECT_EQ(response.body, ten.substr(c.offset, c.length));
  }
}

TEST_F(VideoEndpointTest, SeveralRangesGetTheWholeFileAnswer) {
  const RawResponse response = request(port, "/video/16.mp4", "Range: bytes=0-99,200-299\r\n");
  EXPECT_EQ(response.status, 206);
  EXPECT_EQ(response.values("Content-Range"), (Strings{"bytes 0-16383/16384", "bytes 0-16383/16384"}));
  EXPECT_EQ(response.body, sixteen);
}

TEST_F(VideoEndpointTest, UnsatisfiableAndInvalidRangesGet416) {
  struct Case {
    std::string target;
    std::string range;
    std::string contentRange;  // empty: the library refuses the header before the handler
  };
  // The first four are well formed but select no byte, so the answer names the full size:
  // "bytes=10000-" starts one past the last byte 9999, "bytes=-0" asks for the last zero bytes,
  // and an empty file has no byte to give. The last two are not valid ranges, "5-3" because it
  // ends before it starts.
  const std::vector<Case> cases = {
      {"/video/10.mp4", "bytes=10000-", "bytes */10000"},
      {"/video/10.mp4", "bytes=20000-30000", "bytes */10000"},
      {"/video/10.mp4", "bytes=-0", "bytes */10000"},
      {"/video/0.empty.mp4", "bytes=0-10", "bytes */0"},
      {"/video/10.mp4", "bytes=abc", ""},
      {"/video/10.mp4", "bytes=5-3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.range);
    const RawResponse response = request(port, c.target, "Range: " + c.range + "\r\n");
    EXPECT_EQ(response.status, 416);
    EXPECT_EQ(response.body, errorPage(416));
    EXPECT_EQ(response.value("Content-Range"), c.contentRange);
  }
}

// With no bytes there is no last position for a Content-Range to name, so the whole-file answer is
// 200 here and not 206.
TEST_F(VideoEndpointTest, AnEmptyVideoIsAnEmpty200) {
  const RawResponse response = request(port, "/video/0.empty.mp4");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(response.value("Content-Length"), "0");
}

TEST_F(VideoEndpointTest, TheFirstMatchingItemIsStreamedAndNamesAreUtf8) {
  // "10.mp4" ends both "/v/10.mp4" and "/v/110.mp4".
  EXPECT_EQ(request(port, "/video/10.mp4").body, ten);
  EXPECT_EQ(request(port, "/video/110.mp4").body, "other");
  EXPECT_EQ(request(port, "/video/1.%C3%A9t%C3%A9.mp4").body, "été");
}

TEST_F(VideoEndpointTest, MissingItemsAndFilesAre404EvenWithARange) {
  // A missing file, a folder and a name without an item. With a Range as well, the 404 must win
  // over any judgement on the range.
  for (const std::string target : {"/video/9.missing.mp4", "/video/8.dir.mp4", "/video/7.nothing.mp4"}) {
    for (const std::string range : {"", "Range: bytes=9000-\r\n"}) {
      SCOPED_TRACE(target + " " + range);
      const RawResponse response = request(port, target, range);
      EXPECT_EQ(response.status, 404);
      EXPECT_EQ(response.body, errorPage(404));
      EXPECT_TRUE(response.values("Content-Range").empty());
    }
  }
}

TEST_F(VideoEndpointTest, HeadGetsTheHeadersAndLeavesNoFileOpen) {
  const RawResponse response = request(port, "/video/10.mp4", "", "HEAD");
  EXPECT_EQ(response.status, 206);
  EXPECT_EQ(response.values("Content-Range"), (Strings{"bytes 0-9999/10000", "bytes 0-9999/10000"}));
  EXPECT_EQ(response.value("Content-Length"), "10000");
  EXPECT_EQ(response.body, "");
  // The server may close the file shortly after the client has the headers, hence the wait instead
  // of a single check.
  EXPECT_TRUE(waitUntil([&] { return openDescriptorsTo(dir / "ten.mp4") == 0; }));
}

// A player that pauses stops reading; when it reads on, the rest of its range comes on the
// same connection.
TEST_F(VideoEndpointTest, APausedPlayerReadsOnToTheEndOfItsRange) {
  // Far more than the socket buffers hold, so the server is left waiting through the pause.
  const std::string film = patternBytes(48u << 20);
  writeFile(dir / "film.mp4", film);
  loadItems({item("/v/2.film.mp4", dir / "film.mp4")});

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The small receive buffer is set before connecting, since the scale of the TCP window is agreed
  // when the connection opens.
  const int small = 65536;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  sendAll(fd, "GET /video/2.film.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=1000-\r\n\r\n");

  std::string received;
  std::vector<char> buffer(1 << 16);
  bool paused = false;
  for (;;) {
    // One pause of 60 seconds after the first MiB, with nothing read meanwhile, lets the buffers
    // fill and stalls the server's sending.
    if (!paused && received.size() > (1u << 20)) {
      paused = true;
      std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    pollfd waiting{fd, POLLIN, 0};
    // Twenty seconds of silence end the loop, so a stalled server fails the checks below instead
    // of hanging the test.
    if (::poll(&waiting, 1, 20000) <= 0) break;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    received.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);

  const RawResponse response = parseResponse(received);
  EXPECT_EQ(response.status, 206);
  EXPECT_EQ(response.value("Content-Range"), "bytes 1000-" + std::to_string(film.size() - 1) + "/" + std::to_string(film.size()));
  EXPECT_EQ(response.body.size(), film.size() - 1000);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of some 48 MiB.
  EXPECT_TRUE(response.body == film.substr(1000)) << "the bytes after the pause differ";
}

}  // namespace
}  // namespace corvanto::testing
