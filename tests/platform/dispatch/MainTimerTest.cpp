#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/MainTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <map>
#include <optional>
#include <vector>

namespace corvanto::dispatch {
namespace {

using namespace std::chrono_literals;

// Timers fire once each, on the main context; one cancelled or dropped never does, also when a
// task drops it; a moved timer still fires, and a task may drop its own timer or arm it again.
TEST(MainTimer, FiresOnceUnlessCancelledOrDropped) {
  std::vector<std::string> fired;
  std::map<int, MainTimer> timers;
  timers[1] = MainTimer(0ms, [&] { fired.push_back("first"); });
  MainTimer cancelled(0ms, [&] { fired.push_back("cancelled"); });
  cancelled.cancel();
  std::optional<MainTimer> dropped;
  timers[2] = MainTimer(0ms, [&] {
    fired.push_back("drops the other");
    dropped.emplace(0ms, [&] { fired.push_back("dropped"); });
    dropped.reset();
  });
  MainTimer moved = MainTimer(1ms, [&] { fired.push_back("moved"); });
  MainTimer rearmed;
  int rounds = 0;
  std::function<void()> again = [&] {
    fired.push_back("round " + std::to_string(++rounds));
    if (rounds < 2) rearmed = MainTimer(0ms, again);
  };
  rearmed = MainTimer(0ms, again);
  timers[3] = MainTimer(0ms, [&] {
    fired.push_back("drops itself");
    timers.erase(3);
  });

  EXPECT_TRUE(runMainLoopUntil([&] { return rounds == 2 && fired.size() == 6; }, 5s));
  // Whatever was left would fire within this.
  runMainLoopUntil([] { return false; }, 200ms);
  std::sort(fired.begin(), fired.end());
  EXPECT_EQ(fired, (std::vector<std::string>{"drops itself", "drops the other", "first", "moved", "round 1", "round 2"}));
  EXPECT_FALSE(moved.pending());
  EXPECT_FALSE(rearmed.pending());
}

}  // namespace
}  // namespace corvanto::dispatch
