#include "SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace corvanto::dispatch {

// Shared with the worker, which may outlive the queue object when a task held its last owner.
struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  bool stopping = false;
};


SerialQueue::SerialQueue(std::string label)
    : Queue(std::move(label)),
      state_(std::make_shared<State>()),
      worker_([state = state_, label = this->label()] {
        std::unique_lock lock(state->mutex);
        for (;;) {
          state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
          if (state->tasks.empty()) return;
          Task task = std::move(state->tasks.front());
          state->tasks.pop_front();
          lock.unlock();
          performTask(label, task);
          task = nullptr;
          lock.lock();
        }
      }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  if (isCurrent()) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

void SerialQueue::async(Task task) {
  // Notified under the lock: once it is released the task may already have destroyed the
  // queue, so nothing of `this` is touched after that.
  std::lock_guard lock(state_->mutex);
  state_->tasks.push_back(std::move(task));
  state_->wake.notify_one();
}

std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

}  // namespace corvanto::dispatch
