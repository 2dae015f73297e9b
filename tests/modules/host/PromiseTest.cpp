/*
 * Checks that the callback given to a promise receives the first settlement and no other, whether
 * the rivals are threads or copies of the promise.
 */
#include "modules/host/Promise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace corvanto::host {
namespace {

TEST(Promise, SettlesExactlyOnceUnderConcurrentResolveAndReject) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> settlements{0};
    Promise promise([&](Settlement) { ++settlements; });
    // The latch count must equal the number of threads, or they would wait for ever.
    std::latch start(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // i is captured by value because the loop changes it; the rest is shared by reference and
      // outlives the joined threads.
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        if (i % 2 == 0) {
          promise.resolve(i);
        } else {
          promise.reject(std::to_string(-i), "no", std::nullopt);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(settlements, 1) << "round " << round;
  }
}

TEST(Promise, CopiesShareOneSettlement) {
  std::vector<Settlement> seen;
  Promise promise([&](Settlement s) { seen.push_back(std::move(s)); });
  const Promise copy = promise;
  // The numeric code -40 becomes the string "-40" and also stays a number in the error.
  copy.reject(host::makeRejection("com.kesti.corvanto.test", -40, "Start TCP Server Faild"));
  promise.resolve(true);
  ASSERT_EQ(seen.size(), 1u);
  const auto& rejection = std::get<Rejection>(seen[0]);
  EXPECT_EQ(rejection.code, "-40");
  EXPECT_EQ(rejection.message, "Start TCP Server Faild");
  EXPECT_EQ(rejection.error, (foundation::Error{"com.kesti.corvanto.test", -40}));
}

}  // namespace
}  // namespace corvanto::host
