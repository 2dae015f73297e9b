#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanto::httpserver {

// The server's workers: one thread per task in progress, made when a task finds no idle thread,
// up to a cap past which tasks wait their turn; a thread left idle for `idleLifetime` ends. A
// playing film holds its connection's thread for as long as it plays, so a fixed pool would
// leave every other device waiting once a few films run.
class GrowingTaskQueue final : public httplib::TaskQueue {
 public:
  GrowingTaskQueue(std::size_t maxThreads, std::chrono::milliseconds idleLifetime);
  // Runs what is queued and joins every thread, as shutdown() does.
  ~GrowingTaskQueue() override;
  GrowingTaskQueue(const GrowingTaskQueue&) = delete;
  GrowingTaskQueue& operator=(const GrowingTaskQueue&) = delete;

  void enqueue(std::function<void()> task) override;
  // Lets the threads finish every queued task, then joins them.
  void shutdown() override;

  // Threads alive now, busy or idle.
  std::size_t threadCount() const;

 private:
  using Threads = std::list<std::thread>;

  void work(Threads::iterator self);
  void joinRetired();

  const std::size_t maxThreads_;
  const std::chrono::milliseconds idleLifetime_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  Threads threads_;
  // Threads that ended for idleness, joined by the next enqueue or the shutdown.
  std::vector<std::thread> retired_;
  std::size_t idle_ = 0;
  bool shuttingDown_ = false;
};

}  // namespace corvanto::httpserver
