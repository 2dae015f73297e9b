/*
 * Checks the ordering, blocking and shutdown promises of the serial, concurrent and main queues
 * and of delayed tasks. Most tests post lambdas that write to locals by reference, then wait on a
 * barrier, a future, a destructor or a bounded loop before reading the results. Main-queue tasks
 * run only while the test itself iterates the main context with runMainLoopUntil, so those tests
 * must pump it.
 */
#include "platform/dispatch/After.h"
#include "platform/dispatch/ConcurrentQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <utility>
#include <thread>
#include <functional>
#include <latch>
#include <stdexcept>
#include <vector>

namespace corvanto::dispatch {
namespace {

using namespace std::chrono_literals;

// The counter running holds the number of tasks inside the body. fetch_add returns the value
// before the increment, so anything but 0 means another task was still in progress.
TEST(SerialQueue, RunsTasksOneAtATimeInSubmissionOrder) {
  auto queue = makeSerialQueue("test.serial");
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    queue->async([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  // An empty sync is the barrier: in a queue that keeps submission order it returns only after the
  // 200 earlier tasks, so order can then be read without a lock.
  queue->sync([] {});
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, ThrowingTaskIsLoggedAndTheQueueGoesOn) {
  auto queue = makeSerialQueue("test.throwing");
  std::atomic<int> after{0};
  // One task throws a std::exception and the next a plain int, so a handler for std::exception
  // alone would not be enough to keep the queue going.
  queue->async([] { throw std::runtime_error("boom"); });
  queue->async([] { throw 7; });
  queue->async([&] { ++after; });
  queue->sync([] {});
  EXPECT_EQ(after, 1);
}

// The tasks write to ran by reference, so the queue's destructor has to finish all ten before the
// block ends; dropping the pending ones would leave ran below 10.
TEST(SerialQueue, DestructionRunsPendingTasksAndMayHappenOnItsOwnThread) {
  std::atomic<int> ran{0};
  {
    auto queue = makeSerialQueue("test.pending");
    for (int i = 0; i < 10; ++i) queue->async([&] { std::this_thread::sleep_for(1ms); ++ran; });
  }
  EXPECT_EQ(ran, 10);

  std::promise<void> released;
  auto queue = makeSerialQueue("test.self-owned");
  // The raw pointer is taken first because queue is empty once it has been moved into the task's
  // capture.
  auto* raw = queue.get();
  // The task owns its own queue and destroys it while running on it. A destructor that waited for
  // its own thread would never return, and the promise, set only after the reset, would miss the 5
  // s limit.
  raw->async([owner = std::move(queue), &released]() mutable {
    owner.reset();
    released.set_value();
  });
  EXPECT_EQ(released.get_future().wait_for(5s), std::future_status::ready);
}

TEST(ConcurrentQueue, RunsTasksInParallelEvenWhenTheyBlock) {
  auto queue = makeConcurrentQueue("test.concurrent");
  // Each task waits until all have started: only parallel execution lets them finish.
  constexpr int kTasks = 12;
  // The latch opens at the twelfth arrival. With a limit of, say, 8 threads, eight tasks would
  // block here and the other four would never start.
  std::latch allStarted(kTasks);
  std::atomic<int> finished{0};
  for (int i = 0; i < kTasks; ++i) {
    queue->async([&] {
      allStarted.arrive_and_wait();
      ++finished;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (finished < kTasks && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(finished, kTasks);
}

// The running tasks use finished by reference, so the destructor may return only when all four
// have counted; otherwise they would write to a variable the test has left.
TEST(ConcurrentQueue, DestructionWaitsForRunningTasks) {
  std::atomic<int> finished{0};
  {
    auto queue = makeConcurrentQueue("test.drain");
    for (int i = 0; i < 4; ++i) queue->async([&] { std::this_thread::sleep_for(20ms); ++finished; });
  }
  EXPECT_EQ(finished, 4);
}

// Both delays are measured from one start taken before scheduling. Only the lower bounds are
// exact, since a loaded machine may run a task late; 5 s is merely the point where waiting counts
// as failure.
TEST(After, RunsOnTheGlobalQueueOnceTheDelayHasPassed) {
  const auto start = std::chrono::steady_clock::now();
  std::promise<std::chrono::steady_clock::duration> longer;
  std::promise<std::chrono::steady_clock::duration> shorter;
  after(60ms, [&] { longer.set_value(std::chrono::steady_clock::now() - start); });
  after(20ms, [&] { shorter.set_value(std::chrono::steady_clock::now() - start); });
  auto longerFired = longer.get_future();
  auto shorterFired = shorter.get_future();
  ASSERT_EQ(longerFired.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(shorterFired.wait_for(5s), std::future_status::ready);
  EXPECT_GE(longerFired.get(), 60ms);
  EXPECT_GE(shorterFired.get(), 20ms);
}

TEST(MainQueue, RunsTasksInOrderWhenTheMainContextIsIterated) {
  std::vector<int> order;
  std::thread producer([&] {
    for (int i = 0; i < 50; ++i) mainQueue().async([&order, i] { order.push_back(i); });
  });
  // Joining first means all 50 tasks are queued before the check, and from here on only the main
  // thread touches order.
  producer.join();
  EXPECT_TRUE(order.empty()) << "nothing runs until the main context is iterated";
  EXPECT_TRUE(runMainLoopUntil([&] { return order.size() == 50; }, 5s));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

// A script taking in a large answer posts task after task; GTK draws below them
// (G_PRIORITY_HIGH_IDLE + 20) and must still get its turn while the stream goes on.
TEST(MainQueue, AStreamOfTasksLetsTheWindowDrawMeanwhile) {
  constexpr int kMostTasks = 500;
  int posted = 0;
  int drawnAfter = -1;
  GSource* drawing = g_idle_source_new();
  g_source_set_priority(drawing, G_PRIORITY_HIGH_IDLE + 20);
  g_source_set_callback(
      drawing,
      [](gpointer data) -> gboolean {
        // The pair holds pointers to posted and drawnAfter, so the callback stores how many tasks
        // had run when drawing got its turn. The destroy notifier frees the pair when the source
        // goes away.
        const auto* state = static_cast<std::pair<int*, int*>*>(data);
        *state->second = *state->first;
        return G_SOURCE_REMOVE;
      },
      new std::pair<int*, int*>(&posted, &drawnAfter), [](gpointer data) { delete static_cast<std::pair<int*, int*>*>(data); });
  g_source_attach(drawing, g_main_context_default());
  // The context holds its own reference after the attach, so this gives up only the one from
  // creation.
  g_source_unref(drawing);
  std::function<void()> work = [&] {
    std::this_thread::sleep_for(2ms);
    // Each task posts the next, until drawing has happened or 500 have run. Had drawing waited for
    // the whole stream, drawnAfter would be 500, which fails the check for less than 499.
    if (drawnAfter < 0 && ++posted < kMostTasks) mainQueue().async(work);
  };
  mainQueue().async(work);
  EXPECT_TRUE(runMainLoopUntil([&] { return drawnAfter >= 0; }, 30s));
  EXPECT_LT(drawnAfter, kMostTasks - 1) << "drawing waited for the whole stream";
}

// A condition that never holds must end in false, and not before the full timeout.
TEST(MainQueue, RunLoopGivesUpAtTheTimeout) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(runMainLoopUntil([] { return false; }, 50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

}  // namespace
}  // namespace corvanto::dispatch
