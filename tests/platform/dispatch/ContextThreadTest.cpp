#include "platform/dispatch/ContextThread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace corvanto::dispatch {
namespace {

// Work posted from several threads runs on the one thread, each poster's in its order, with
// that thread's own context as the default one: what GUPnP attaches its sources to.
TEST(ContextThread, RunsPostedWorkInOrderOnItsOwnContext) {
  ContextThread thread("test");
  GMainContext* context = nullptr;
  thread.run([&] { context = g_main_context_get_thread_default(); });
  ASSERT_NE(context, nullptr);
  EXPECT_NE(context, g_main_context_default());

  constexpr int kPosters = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<int>> seen(kPosters);
  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster) {
    posters.emplace_back([&, poster] {
      for (int i = 0; i < kEach; ++i) {
        thread.post([&, poster, i] {
          EXPECT_TRUE(thread.isCurrent());
          seen[poster].push_back(i);
        });
      }
    });
  }
  for (auto& poster : posters) poster.join();
  thread.run([] {});
  for (const auto& order : seen) {
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(order[i], i);
  }
}

// A source attached by work keeps firing until the thread ends, and work posted just before the
// end still runs.
TEST(ContextThread, KeepsItsSourcesAndRunsWhatWasPostedBeforeItEnds) {
  int ticks = 0;
  bool last = false;
  {
    ContextThread thread("test");
    thread.run([&] {
      GSource* timer = g_timeout_source_new(1);
      g_source_set_callback(
          timer, [](gpointer count) { return ++*static_cast<int*>(count) < 3 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
          &ticks, nullptr);
      g_source_attach(timer, g_main_context_get_thread_default());
      g_source_unref(timer);
    });
    while (true) {
      int now = 0;
      thread.run([&] { now = ticks; });
      if (now == 3) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.post([&] { last = true; });
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(last);
}

}  // namespace
}  // namespace corvanto::dispatch
