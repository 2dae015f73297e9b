// A household at once: players, paused and vanished clients, slow senders and idle devices
// never keep another device waiting.
#include "HttpTestSupport.h"

#include <fcntl.h>

#include <atomic>
#include <functional>

namespace corvanto::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int openDescriptors() {
  int count = 0;
  std::error_code error;
  for (auto entry = fs::directory_iterator("/proc/self/fd", error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    ++count;
  }
  return count;
}

// Reads whatever has arrived, without waiting; false once the server has closed.
bool drain(int fd) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The clients of one case: their sockets, and a thread that keeps them doing what they do
// until the case ends.
struct Crowd {
  std::vector<int> sockets;
  std::function<void()> tick;
  std::chrono::milliseconds interval{0};
  // When the crowd has had what it came for; the case waits for it before the crowd leaves.
  std::function<bool()> satisfied;
};

class HouseholdTest : public MediaServerTest {
 protected:
  void SetUp() override {
    MediaServerTest::SetUp();
    // Long enough that no player reaches the end while a case runs.
    writeFile(film, "");
    fs::resize_file(film, kFilmLength);
    loadItems({item("/v/1.film.mp4", film)});
  }

  // A new device's "/list" and a new player's first bytes, each within the deadline.
  void expectANewDeviceIsServedAtOnce(const std::string& during) {
    auto start = Clock::now();
    const RawResponse list = rawExchange(port, getRequest("/list", "Connection: close\r\n"), ReadUntil::Answered,
                                         false, 10s);
    EXPECT_EQ(list.status, 200) << during;
    EXPECT_LT(Clock::now() - start, kAnswerDeadline) << "/list " << during;

    start = Clock::now();
    const int player = connectLoopback(port);
    sendAll(player, getRequest("/video/1.film.mp4", "Range: bytes=0-\r\n"));
    pollfd waiting{player, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 10000), 1) << during;
    EXPECT_LT(Clock::now() - start, kAnswerDeadline) << "first bytes " << during;
    ::close(player);
  }

  // Runs the crowd's thread while the new device comes, then lets the crowd go and waits for
  // the server to close what it held.
  void runCase(const std::string& name, const Crowd& crowd) {
    std::atomic<bool> done{false};
    std::thread keeper([&] {
      while (!done) {
        if (crowd.tick) crowd.tick();
        std::this_thread::sleep_for(crowd.interval.count() > 0 ? crowd.interval : 50ms);
      }
    });
    // Let the crowd settle in: every connection accepted and doing its thing.
    std::this_thread::sleep_for(500ms);
    expectANewDeviceIsServedAtOnce(name);
    if (crowd.satisfied) {
      EXPECT_TRUE(waitUntil(crowd.satisfied, 60s)) << name;
    }
    done = true;
    keeper.join();
    for (const int fd : crowd.sockets) ::close(fd);
    EXPECT_TRUE(waitUntil([&] { return openDescriptors() == idleDescriptors; }, 30s))
        << name << ": " << openDescriptors() << " descriptors open, " << idleDescriptors << " when idle";
  }

  static constexpr std::size_t kFilmLength = std::size_t{1} << 30;
  const std::string film = dir / "film.mp4";
  int idleDescriptors = 0;
};

TEST_F(HouseholdTest, NoCrowdKeepsANewDeviceWaiting) {
  idleDescriptors = openDescriptors();

  {
    // Players reading about 2.5 Mbit/s each, as a film plays.
    Crowd players;
    for (int i = 0; i < 16; ++i) {
      players.sockets.push_back(connectLoopback(port));
      sendAll(players.sockets.back(), getRequest("/video/1.film.mp4"));
    }
    players.interval = 100ms;
    players.tick = [&] {
      char buffer[32768];
      for (const int fd : players.sockets) ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    };
    runCase("16 players", players);
  }
  {
    // Request heads that come a byte at a time.
    Crowd drippers;
    for (int i = 0; i < 64; ++i) drippers.sockets.push_back(connectLoopback(port));
    const std::string head = getRequest("/list");
    std::size_t sent = 0;
    drippers.interval = 200ms;
    drippers.tick = [&, head] {
      for (const int fd : drippers.sockets) ::send(fd, head.data() + sent % head.size(), 1, MSG_NOSIGNAL);
      ++sent;
    };
    runCase("64 header drippers", drippers);
  }
  {
    // Players that stopped reading: the server's writes to them block.
    Crowd stalled;
    for (int i = 0; i < 32; ++i) {
      stalled.sockets.push_back(connectLoopback(port));
      sendAll(stalled.sockets.back(), getRequest("/video/1.film.mp4"));
    }
    runCase("32 stalled streams", stalled);
  }
  {
    // Devices that asked once and keep their connection open.
    Crowd idle;
    for (int i = 0; i < 64; ++i) {
      idle.sockets.push_back(connectLoopback(port));
      sendAll(idle.sockets.back(), getRequest("/list"));
    }
    idle.tick = [&] {
      for (const int fd : idle.sockets) drain(fd);
    };
    runCase("64 idle keep-alive connections", idle);
  }
  {
    // A burst: every connection asks for the list at once, and every one is answered.
    Crowd burst;
    for (int i = 0; i < 500; ++i) burst.sockets.push_back(connectFrom("127.0.0.1", port, true));
    std::vector<bool> asked(burst.sockets.size(), false);
    std::vector<bool> answered(burst.sockets.size(), false);
    std::atomic<std::size_t> answers{0};
    burst.interval = 10ms;
    burst.tick = [&] {
      for (std::size_t i = 0; i < burst.sockets.size(); ++i) {
        const int fd = burst.sockets[i];
        const std::string request = getRequest("/list", "Connection: close\r\n");
        if (!asked[i]) asked[i] = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0;
        if (asked[i] && !answered[i] && !drain(fd)) {
          answered[i] = true;
          ++answers;
        }
      }
    };
    burst.satisfied = [&] { return answers == 500; };
    runCase("a burst of 500 connections", burst);
    EXPECT_EQ(answers, 500u);
  }
}

}  // namespace
}  // namespace corvanto::testing
