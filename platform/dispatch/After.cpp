#include "After.h"

#include "ConcurrentQueue.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace corvanto::dispatch {
namespace {

// One thread keeps every pending delay in deadline order and hands due tasks to the global
// queue, so a slow task never holds up another timer.
class Timer {
 public:
  Timer() { std::thread([this] { run(); }).detach(); }

  void schedule(std::chrono::steady_clock::time_point deadline, Task task) {
    {
      std::lock_guard lock(mutex_);
      pending_.emplace(deadline, std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const auto first = pending_.begin();
      if (std::chrono::steady_clock::now() < first->first) {
        wake_.wait_until(lock, first->first);
        continue;
      }
      Task task = std::move(first->second);
      pending_.erase(first);
      globalQueue().async(std::move(task));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, Task> pending_;
};

Timer& timer() {
  // Never destroyed: its thread runs for the life of the process.
  static auto* instance = new Timer();
  return *instance;
}

}  // namespace

void after(std::chrono::nanoseconds delay, Task task) {
  timer().schedule(std::chrono::steady_clock::now() + delay, std::move(task));
}

}  // namespace corvanto::dispatch
