/*
 * Checks delivery by name, removal, and how removal behaves while a handler is running. Observers
 * are identified by address alone: the int variables serve as distinct keys and their values are
 * not used. The last two tests belong together, since removal must wait for a handler running on
 * another thread but must not wait when called from inside the handler itself.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace corvanto::foundation {
namespace {

TEST(NotificationCenter, DeliversToEveryObserverOfTheNameAndNoneAfterRemoval) {
  NotificationCenter center;
  std::vector<std::string> seen;
  int first = 0, second = 0, other = 0;
  center.addObserver(&first, "key", [&](const Notification& n) { seen.push_back("first:" + n.userInfo["name"].get<std::string>()); });
  center.addObserver(&second, "key", [&](const Notification&) { seen.push_back("second"); });
  center.addObserver(&other, "other", [&](const Notification&) { seen.push_back("other"); });

  center.post({"key", nullptr, Value{{"name", "key"}}});
  // The expected order is that of registration, and the observer of "other" hears nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"first:key", "second"}));

  seen.clear();
  center.removeObserver(&first, "key");
  center.post({"key", nullptr, Value{{"name", "key"}}});
  EXPECT_EQ(seen, std::vector<std::string>{"second"});

  seen.clear();
  // Without a name the removal covers whatever the observer was registered for.
  center.removeObserver(&second);
  center.removeObserver(&other);
  center.post({"key", nullptr, {}});
  center.post({"other", nullptr, {}});
  EXPECT_TRUE(seen.empty());
}

TEST(NotificationCenter, AnObserverMayRemoveItselfWhileCalled) {
  NotificationCenter center;
  int calls = 0;
  int observer = 0;
  center.addObserver(&observer, "n", [&](const Notification&) {
    ++calls;
    // This runs inside the center's own delivery, so a non-recursive lock held across the call
    // would deadlock here, and the list of observers changes during the post.
    center.removeObserver(&observer);
  });
  center.post({"n", nullptr, {}});
  center.post({"n", nullptr, {}});
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalWaitsForACallInProgressOnAnotherThread) {
  NotificationCenter center;
  // The flag stands in for the observer's state and stays allocated to the end of the test, so a
  // call that came too late would read false instead of freed memory.
  auto observerAlive = std::make_unique<std::atomic<bool>>(true);
  std::atomic<bool> inHandler{false};
  std::atomic<bool> calledWhileDead{false};
  int observer = 0;
  center.addObserver(&observer, "n", [&, alive = observerAlive.get()](const Notification&) {
    inHandler = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!alive->load()) calledWhileDead = true;
  });
  std::thread poster([&] {
    for (int i = 0; i < 20; ++i) center.post({"n", nullptr, {}});
  });
  while (!inHandler) std::this_thread::yield();
  // The handler is probably still in its 50 ms sleep now. If the removal returned at once, the
  // flag would turn false before the handler wakes, and calledWhileDead would be set.
  center.removeObserver(&observer, "n");
  // The observer's state may go away as soon as the removal returned.
  observerAlive->store(false);
  poster.join();
  EXPECT_FALSE(calledWhileDead);
}

}  // namespace
}  // namespace corvanto::foundation
