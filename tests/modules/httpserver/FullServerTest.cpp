// A server full of connections that stopped reading or never spoke still serves a new device
// at once: one of them makes room.
#include "HttpTestSupport.h"

#include <sys/resource.h>

#include <sstream>

namespace corvanto::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The crowd comes from eight devices, 127.0.0.2 to 127.0.0.9, none of them past its share of
// the workers; the new device is 127.0.0.1.
std::string crowdDevice(std::size_t i) { return "127.0.0." + std::to_string(2 + i % 8); }

// How many connections the kernel holds for the server's accept: the receive queue of its
// listening socket's entry in the socket table.
std::size_t acceptQueueLength(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    if (state != "0A" || std::stoi(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
    return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return 0;
}

class FullServerTest : public MediaServerTest {
 protected:
  void SetUp() override {
    // Thousands of connections, both ends in this process.
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &originalLimit), 0);
    rlimit raised = originalLimit;
    raised.rlim_cur = std::max<rlim_t>(raised.rlim_cur, std::min<rlim_t>(raised.rlim_max, 8192));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    ASSERT_GE(raised.rlim_cur, 5000u);

    MediaServerTest::SetUp();
    writeFile(film, "");
    fs::resize_file(film, std::size_t{1} << 30);
    loadItems({item("/v/1.film.mp4", film)});
  }

  void TearDown() override {
    for (const int fd : crowd) ::close(fd);
    MediaServerTest::TearDown();
    ::setrlimit(RLIMIT_NOFILE, &originalLimit);
  }

  // Waits until each crowd connection shows one of `events`, or that the server ended it.
  bool waitForCrowd(short events) {
    std::vector<pollfd> waiting;
    for (const int fd : crowd) waiting.push_back({fd, events, 0});
    const auto end = Clock::now() + 60s;
    while (!waiting.empty() && Clock::now() < end) {
      if (::poll(waiting.data(), waiting.size(), 1000) <= 0) continue;
      std::erase_if(waiting, [](const pollfd& entry) { return entry.revents != 0; });
    }
    return waiting.empty();
  }

  void expectANewDeviceIsServedAtOnce() {
    auto start = Clock::now();
    const RawResponse list = rawExchange(port, getRequest("/list", "Connection: close\r\n"), ReadUntil::Answered,
                                         false, 10s);
    EXPECT_EQ(list.status, 200);
    EXPECT_LT(Clock::now() - start, kAnswerDeadline) << "/list";

    start = Clock::now();
    const int player = connectLoopback(port);
    sendAll(player, getRequest("/video/1.film.mp4", "Range: bytes=0-\r\n"));
    pollfd waiting{player, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 10000), 1);
    EXPECT_LT(Clock::now() - start, kAnswerDeadline) << "first bytes of a film";
    ::close(player);
  }

  const std::string film = dir / "film.mp4";
  std::vector<int> crowd;
  rlimit originalLimit{};
};

TEST_F(FullServerTest, SixHundredStalledStreamsLeaveRoomForANewDevice) {
  // Players that asked for the film and stopped reading; a small window fills at once.
  for (std::size_t i = 0; i < 600; ++i) {
    crowd.push_back(connectFrom(crowdDevice(i), port, false, 4096));
    sendAll(crowd.back(), getRequest("/video/1.film.mp4"));
  }
  EXPECT_TRUE(waitForCrowd(POLLIN)) << "a player had neither its first bytes nor its end";
  expectANewDeviceIsServedAtOnce();
}

TEST_F(FullServerTest, TwoThousandSilentConnectionsLeaveRoomForANewDevice) {
  for (std::size_t i = 0; i < 2000; ++i) crowd.push_back(connectFrom(crowdDevice(i), port, true));
  EXPECT_TRUE(waitForCrowd(POLLOUT)) << "a connection was neither made nor ended";
  // The new device comes once the crowd is in, not behind it in the listening socket's queue.
  EXPECT_TRUE(waitUntil([&] { return acceptQueueLength(port) == 0; }, 60s));
  expectANewDeviceIsServedAtOnce();
}

}  // namespace
}  // namespace corvanto::testing
