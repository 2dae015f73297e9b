/*
 * Puts the media server under load: many streams at once, clients that vanish, a stop in the
 * middle of streams, and reloads during requests. Client threads talk to the server while the test
 * thread steers them through atomics and reads their results after joining them. readStream is the
 * common reader; it checks each piece as it comes and keeps only a count, so large bodies need no
 * storage. Counting open descriptors shows whether the server let go of its files.
 */
#include "HttpTestSupport.h"

#include <atomic>

namespace corvanto::testing {
namespace {

using foundation::Value;

// Reads one answer from a connected socket and checks its body against the expected bytes as
// it arrives, without holding it.
struct StreamResult {
  int status = 0;
  // Counts body bytes only, without the response header.
  std::size_t received = 0;
  // Stays true if no body byte arrived, so it means something only together with received or
  // complete.
  bool matched = true;
  // Set from the byte count alone; it says nothing about the content.
  bool complete = false;
};

using BodyCheck = std::function<bool(std::size_t offset, std::string_view bytes)>;

// The returned check refers to the string and does not copy it, so the string must outlive the
// check. Bytes that run past its end count as a mismatch.
BodyCheck sameAs(const std::string& expected) {
  return [&expected](std::size_t offset, std::string_view bytes) { return expected.compare(offset, bytes.size(), bytes) == 0; };
}

bool allZero(std::size_t, std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// Collects input until the blank line that ends the header, then passes body bytes to check with
// their offset. Reaching expectedLength does not end the loop: it runs until the peer closes, an
// error, 30 seconds of silence, or stopAfter bytes.
StreamResult readStream(int fd, std::size_t expectedLength, const BodyCheck& check,
                        std::size_t stopAfter = std::string::npos, const std::function<void()>& afterFirstBytes = nullptr) {
  StreamResult result;
  std::string head;
  char buffer[65536];
  bool inBody = false;
  bool announced = false;
  for (;;) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 30000) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    if (!inBody) {
      head.append(chunk);
      const auto end = head.find("\r\n\r\n");
      // The header may be split over several receives, so the whole of head is searched again each
      // time.
      if (end == std::string::npos) continue;
      // In "HTTP/1.1 206" the three status digits start at position 9.
      result.status = std::stoi(head.substr(9, 3));
      // Body bytes can arrive along with the header. The view now points into head, which must not
      // change before the check below has run.
      chunk = std::string_view(head).substr(end + 4);
      inBody = true;
    }
    if (!check(result.received, chunk)) result.matched = false;
    result.received += chunk.size();
    // Fires once, as soon as the header is complete, even if no body byte came with it. It runs on
    // the reading thread, so a callback that waits also stops the reading.
    if (!announced && afterFirstBytes) {
      announced = true;
      afterFirstBytes();
    }
    if (result.received >= stopAfter) break;
    if (!inBody) head.clear();
  }
  result.complete = result.received == expectedLength;
  return result;
}

class LoadTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    writeFile(dir / "big.mp4", big);
    loadItems({item("/v/1.big.mp4", dir / "big.mp4")});
  }

  // 4 << 20 is 4194304 bytes. As a member it is ready before SetUp writes it to the file.
  const std::string big = patternBytes(4 << 20);
};

TEST_F(LoadTest, SixtyFourClientsStreamAtOnceAndNoneFails) {
  constexpr int kClients = 64;
  std::vector<int> sockets;
  for (int i = 0; i < kClients; ++i) {
    sockets.push_back(connectLoopback(port));
    // Every request is sent before the first reader thread starts, so the server holds all 64
    // connections at once.
    sendAll(sockets.back(), getRequest("/video/1.big.mp4"));
  }
  // Sized in advance: each thread writes only its own element, so no lock is needed and nothing
  // moves.
  std::vector<StreamResult> results(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] { results[i] = readStream(sockets[i], big.size(), sameAs(big)); });
  }
  for (auto& client : clients) client.join();
  for (int i = 0; i < kClients; ++i) {
    ::close(sockets[i]);
    EXPECT_EQ(results[i].status, 206) << "client " << i;
    EXPECT_TRUE(results[i].complete) << "client " << i << " got " << results[i].received;
    EXPECT_TRUE(results[i].matched) << "client " << i;
  }
}

TEST_F(LoadTest, ClientsLeavingMidStreamLeaveNoOpenFile) {
  constexpr int kClients = 500;
  constexpr int kParallel = 16;
  std::atomic<int> next{0};
  std::atomic<int> started{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kParallel; ++t) {
    clients.emplace_back([&] {
      // Hands out 0 to 499 once each over the 16 threads. Each thread then draws one number too
      // many and leaves, so next ends at 516.
      while (next++ < kClients) {
        const int fd = connectLoopback(port);
        sendAll(fd, getRequest("/video/1.big.mp4"));
        // 16384 bytes is far short of the 4194304 in the file, so the client leaves while the
        // server still has data to send.
        if (readStream(fd, big.size(), sameAs(big), 16384).received >= 16384) ++started;
        // Reset rather than close, as a client that vanishes does.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd);
      }
    });
  }
  for (auto& client : clients) client.join();
  // Without this, clients that never got a stream would make the descriptor check below pass too
  // easily.
  EXPECT_EQ(started, kClients);
  // The server notices a reset in its own time, so the count is polled.
  EXPECT_TRUE(waitUntil([&] { return openDescriptorsTo(dir / "big.mp4") == 0; }, std::chrono::seconds(30)))
      << openDescriptorsTo(dir / "big.mp4") << " still open";
  EXPECT_EQ(request(port, "/video/1.big.mp4", "Range: bytes=0-9\r\n").body, big.substr(0, 10));
}

TEST_F(LoadTest, AStopEndsRunningStreamsAndTheNextStartWorks) {
  // Far more than the socket buffers hold, so every stream is still running at the stop.
  const std::string sparse = dir / "sparse.mp4";
  constexpr std::size_t kLength = 64u << 20;
  writeFile(sparse, "");
  // Grows the empty file to 67108864 bytes that read as zeros without writing them, which is why
  // allZero can check the stream.
  fs::resize_file(sparse, kLength);
  loadItems({item("/v/2.sparse.mp4", sparse)});

  constexpr int kStreams = 6;
  std::atomic<int> streaming{0};
  std::vector<StreamResult> results(kStreams);
  std::vector<std::thread> clients;
  for (int i = 0; i < kStreams; ++i) {
    clients.emplace_back([&, i] {
      const int fd = connectLoopback(port);
      sendAll(fd, getRequest("/video/2.sparse.mp4"));
      results[i] = readStream(fd, kLength, allZero, std::string::npos, [&] {
        ++streaming;
        // Hold back until every stream runs, then drain whatever comes until the server ends it.
        waitUntil([&] { return streaming == kStreams + 1; }, std::chrono::seconds(30));
      });
      ::close(fd);
    });
  }
  // Each client adds one once its answer has begun; at 6 all are held back in their callback, and
  // only then is the stop issued.
  ASSERT_TRUE(waitUntil([&] { return streaming == kStreams; }, std::chrono::seconds(30)));
  EXPECT_TRUE(server->stopServer());
  // The seventh count releases the clients after the stop, so they read what is still buffered and
  // then meet the end.
  ++streaming;
  for (auto& client : clients) client.join();
  for (const StreamResult& result : results) {
    EXPECT_EQ(result.status, 206);
    EXPECT_FALSE(result.complete) << "the stream ran to its end after the stop";
    EXPECT_TRUE(result.matched);
  }
  EXPECT_TRUE(waitUntil([&] { return !server->isRunning(); }));
  EXPECT_EQ(openDescriptorsTo(sparse), 0);

  StartReport restart;
  server->startServerWithIPAddress("127.0.0.1", port, restart.block());
  ASSERT_TRUE(restart.wait().success);
  // The items are not loaded again, so this also shows that the record survives a stop and a start
  // on the same port.
  EXPECT_EQ(request(port, "/video/2.sparse.mp4", "Range: bytes=0-9\r\n").body, std::string(10, '\0'));
}

TEST_F(LoadTest, RecordsReloadWhileRequestsRun) {
  writeFile(dir / "a.srt", "subtitle");
  // The records differ only in generation, so a body equal to neither text would reveal a mixture
  // of the two.
  const Value first = {{"items", {item("/v/1.big.mp4", dir / "big.mp4")}}, {"generation", 1}};
  const Value second = {{"items", {item("/v/1.big.mp4", dir / "big.mp4")}}, {"generation", 2}};
  const std::string firstJson = foundation::prettyPrintedJson(first);
  const std::string secondJson = foundation::prettyPrintedJson(second);
  server->loadVideoListInfo(first);
  server->loadSubtitleFileFormats({"srt"});

  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  // 4 threads of 60 rounds give 240 answers: threads 0 and 2 ask for the list, 1 and 3 for
  // subtitles and a byte range.
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        if (t % 2 == 0) {
          const RawResponse list = request(port, "/list");
          EXPECT_TRUE(list.body == firstJson || list.body == secondJson) << list.body;
        } else {
          EXPECT_EQ(request(port, "/subtitle_list/1.big.mp4").status, 200);
          EXPECT_EQ(request(port, "/video/1.big.mp4", "Range: bytes=0-99\r\n").body, big.substr(0, 100));
        }
        ++answered;
      }
    });
  }
  // Reloads go on until all 240 rounds are counted. The limit of 100000 passes, at least 20
  // seconds with the sleep, keeps a stuck client from holding this loop forever.
  for (int i = 0; answered < 240 && i < 100000; ++i) {
    server->loadVideoListInfo(i % 2 ? first : second);
    server->loadSubtitleFileFormats(i % 2 ? Value{"srt"} : Value{"srt", "ass"});
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(answered, 240);
}

}  // namespace
}  // namespace corvanto::testing
