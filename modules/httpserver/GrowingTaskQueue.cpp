#include "GrowingTaskQueue.h"

#include <system_error>
#include <utility>

namespace corvanto::httpserver {

GrowingTaskQueue::GrowingTaskQueue(std::size_t maxThreads, std::chrono::milliseconds idleLifetime)
    : maxThreads_(maxThreads), idleLifetime_(idleLifetime) {}

GrowingTaskQueue::~GrowingTaskQueue() { shutdown(); }

void GrowingTaskQueue::enqueue(std::function<void()> task) {
  joinRetired();
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  // Every idle thread takes one queued task; a task beyond those gets a thread of its own.
  if (tasks_.size() > idle_ && threads_.size() < maxThreads_) {
    const auto self = threads_.emplace(threads_.end());
    try {
      *self = std::thread([this, self] { work(self); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had now: the task waits for one that is running.
      threads_.erase(self);
    }
  }
  wake_.notify_one();
}

void GrowingTaskQueue::shutdown() {
  Threads threads;
  std::vector<std::thread> retired;
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
    threads.swap(threads_);
    retired.swap(retired_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
  for (std::thread& thread : retired) thread.join();
}

std::size_t GrowingTaskQueue::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void GrowingTaskQueue::work(Threads::iterator self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = wake_.wait_for(lock, idleLifetime_, [this] { return !tasks_.empty() || shuttingDown_; });
    --idle_;
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      continue;
    }
    // At shutdown the thread is joined from the list the shutdown took over.
    if (shuttingDown_) return;
    if (!woken) {
      retired_.push_back(std::move(*self));
      threads_.erase(self);
      return;
    }
  }
}

void GrowingTaskQueue::joinRetired() {
  std::vector<std::thread> retired;
  {
    std::lock_guard lock(mutex_);
    retired.swap(retired_);
  }
  for (std::thread& thread : retired) thread.join();
}

}  // namespace corvanto::httpserver
