// Which connection makes room when the server is full or a device holds its share, on a small
// server whose limits a test can reach.
#include "modules/httpserver/HttpLibraryServer.h"

#include "HttpTestSupport.h"

#include <array>
#include <atomic>

namespace corvanto::testing {
namespace {

using httpserver::ConnectionLimits;
using httpserver::HttpLibraryServer;
using httpserver::WorkerLimits;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr ConnectionLimits kLimits{.keepAlive = 60s, .requestDeadline = 60s, .writePause = 60s, .stallAfter = 100ms};
constexpr WorkerLimits kWorkers{.connections = 4, .perPeer = 2, .idleThreadLifetime = 10s};
constexpr std::size_t kStreamLength = std::size_t{1} << 30;

// The next answer on a connection that stays open; `closed` when the server ended it first.
RawResponse readAnswer(int fd) {
  std::string received;
  char buffer[4096];
  const auto end = Clock::now() + 20s;
  while (Clock::now() < end) {
    const RawResponse response = parseResponse(received);
    if (response.status != 0 && response.body.size() >= std::stoull(response.value("Content-Length"))) return response;
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  RawResponse response = parseResponse(received);
  response.closed = true;
  return response;
}

RawResponse exchangeOn(int fd, const std::string& target) {
  sendAll(fd, getRequest(target));
  return readAnswer(fd);
}

// Reads until `count` bytes have come, or the end; the number that came.
std::size_t readUpTo(int fd, std::size_t count) {
  std::size_t received = 0;
  char buffer[65536];
  while (received < count) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - received), 0);
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
  }
  return received;
}

// Reads what is left until the server ends the connection; false if it did not within 20 s.
bool endedByServer(int fd) {
  char buffer[65536];
  const auto end = Clock::now() + 20s;
  while (Clock::now() < end) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

class HttpLibraryServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    // Keeps its connection working until the test lets it answer.
    server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      ++held;
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
      res.set_content("released", "text/plain");
    });
    // An endless stream that tells when its write has been waiting for the client.
    server.Get(R"(/stream/(\d))", [this](const httplib::Request& req, httplib::Response& res) {
      const int id = std::stoi(req.matches[1]);
      res.set_content_provider(kStreamLength, "application/octet-stream",
                               [this, id](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                 const std::string chunk(std::min<std::size_t>(length, 8192), 'x');
                                 writeStarted[id] = Clock::now().time_since_epoch().count();
                                 const bool written = sink.write(chunk.data(), chunk.size());
                                 writeStarted[id] = 0;
                                 return written;
                               });
    });
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    loop = std::thread([this] { server.listen_after_bind(); });
  }

  void TearDown() override {
    letHeldAnswer();
    server.closeListeningSocket();
    loop.join();
    for (const int fd : sockets) ::close(fd);
  }

  int connect(const std::string& source, int receiveBuffer = 0) {
    sockets.push_back(connectFrom(source, port, false, receiveBuffer));
    return sockets.back();
  }

  // A connection from `source` that asked once and waits for its next request.
  int idleConnection(const std::string& source) {
    const int fd = connect(source);
    EXPECT_EQ(exchangeOn(fd, "/hello").body, "hello");
    return fd;
  }

  // Sends "/hold" on each connection and waits until all of them are in the handler.
  void hold(const std::vector<int>& connections) {
    for (const int fd : connections) sendAll(fd, getRequest("/hold"));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return held == static_cast<int>(connections.size()); }));
  }

  void letHeldAnswer() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }

  // Whether stream `id` has waited for its client longer than a stall.
  bool stalled(int id) const {
    const auto started = writeStarted[id].load();
    return started != 0 && Clock::now().time_since_epoch().count() - started >= std::chrono::nanoseconds(kLimits.stallAfter).count();
  }

  HttpLibraryServer server{kLimits, kWorkers};
  int port = 0;
  std::thread loop;
  std::vector<int> sockets;

  std::mutex mutex;
  std::condition_variable changed;
  int held = 0;
  bool released = false;
  std::array<std::atomic<std::int64_t>, 4> writeStarted{};
};

TEST_F(HttpLibraryServerTest, PastItsShareADeviceMakesRoomFromItsOwnWaitingConnectionsOrIsRefused) {
  const int other = idleConnection("127.0.0.3");
  const int first = idleConnection("127.0.0.2");
  const int second = idleConnection("127.0.0.2");

  // The other device waits longest, but it is within its share.
  const int third = idleConnection("127.0.0.2");
  EXPECT_TRUE(endedByServer(first));
  EXPECT_EQ(exchangeOn(other, "/hello").body, "hello");

  // With both of its connections working, the device's next one is not served at all.
  hold({second, third});
  const int refused = connect("127.0.0.2");
  const RawResponse answer = exchangeOn(refused, "/hello");
  EXPECT_TRUE(answer.closed);
  EXPECT_EQ(answer.status, 0);

  letHeldAnswer();
  EXPECT_EQ(readAnswer(second).body, "released");
  EXPECT_EQ(readAnswer(third).body, "released");
}

TEST_F(HttpLibraryServerTest, APauseLongerThanAStallCostsNothingWhileThereIsRoom) {
  const int player = connect("127.0.0.3", 4096);
  sendAll(player, getRequest("/stream/0"));
  ASSERT_GT(readUpTo(player, 1), 0u);
  ASSERT_TRUE(waitUntil([&] { return stalled(0); }));
  EXPECT_EQ(readUpTo(player, 1 << 20), std::size_t{1} << 20);
}

TEST_F(HttpLibraryServerTest, WhenFullAStalledStreamGivesWayFirstThenTheLongestIdleConnection) {
  const int oldestIdle = idleConnection("127.0.0.2");
  // A player that stopped reading at once; it never reads again, so its window never reopens.
  const int player = connect("127.0.0.3", 4096);
  sendAll(player, getRequest("/stream/0"));
  ASSERT_TRUE(waitUntil([&] { return stalled(0); }));
  const int younger = idleConnection("127.0.0.4");
  const int holding = connect("127.0.0.5");
  hold({holding});

  // Full: the stalled stream makes room, though two connections have waited longer.
  const int newcomer = idleConnection("127.0.0.6");
  EXPECT_TRUE(endedByServer(player));
  EXPECT_EQ(exchangeOn(oldestIdle, "/hello").body, "hello");

  // Then the connection that has waited longest for a request; the working one never.
  idleConnection("127.0.0.7");
  EXPECT_TRUE(endedByServer(younger));
  EXPECT_EQ(exchangeOn(oldestIdle, "/hello").body, "hello");
  EXPECT_EQ(exchangeOn(newcomer, "/hello").body, "hello");
  letHeldAnswer();
  EXPECT_EQ(readAnswer(holding).body, "released");
}

TEST_F(HttpLibraryServerTest, WhileEveryConnectionWorksANewcomerWaitsItsTurn) {
  std::vector<int> working;
  for (int i = 0; i < 4; ++i) working.push_back(connect("127.0.0." + std::to_string(2 + i)));
  hold(working);

  const int newcomer = connect("127.0.0.6");
  sendAll(newcomer, getRequest("/hello"));
  pollfd waiting{newcomer, POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 300), 0) << "answered while every connection worked";

  letHeldAnswer();
  for (const int fd : working) EXPECT_EQ(readAnswer(fd).body, "released");
  EXPECT_EQ(readAnswer(newcomer).body, "hello");
}

}  // namespace
}  // namespace corvanto::testing
