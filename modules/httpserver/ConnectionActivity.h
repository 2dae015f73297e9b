#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace corvanto::httpserver {

// What a connection is waiting for, and since when, as its worker reports it. The worker
// writes, the server reads when it must pick a connection to give way; one atomic word keeps
// the state and its time together.
class ConnectionActivity {
 public:
  using Clock = std::chrono::steady_clock;

  enum class State : std::uint64_t {
    // Waiting for the first byte of a request, whether the connection is new or kept alive.
    Idle,
    // Reading a request, running its handler or writing with the client taking the bytes.
    Busy,
    // Writing, but the client has stopped taking the bytes.
    Blocked,
  };

  struct Snapshot {
    State state;
    Clock::time_point since;
  };

  ConnectionActivity() { idle(); }
  ConnectionActivity(const ConnectionActivity&) = delete;
  ConnectionActivity& operator=(const ConnectionActivity&) = delete;

  void idle() { set(State::Idle); }
  void busy() { set(State::Busy); }
  void blocked() { set(State::Blocked); }

  Snapshot snapshot() const {
    const std::uint64_t word = word_.load(std::memory_order_relaxed);
    return {static_cast<State>(word & kStateMask), Clock::time_point(Clock::duration(word >> kStateBits))};
  }

 private:
  static constexpr int kStateBits = 2;
  static constexpr std::uint64_t kStateMask = (std::uint64_t{1} << kStateBits) - 1;

  void set(State state) {
    const auto now = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    word_.store(now << kStateBits | static_cast<std::uint64_t>(state), std::memory_order_relaxed);
  }

  std::atomic<std::uint64_t> word_{0};
};

}  // namespace corvanto::httpserver
