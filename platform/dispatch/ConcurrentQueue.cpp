#include "ConcurrentQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace corvanto::dispatch {

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(10);
}  // namespace

// Shared with the workers: each is detached and holds the state until it ends.

struct ConcurrentQueue::State {
  std::string label;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable workerEnded;
  std::deque<Task> tasks;
  size_t idle = 0;
  size_t running = 0;
  bool stopping = false;

  void work(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      ++idle;
      const bool woken = wake.wait_for(lock, kIdleLifetime, [&] { return stopping || !tasks.empty(); });
      --idle;
      if (tasks.empty() && (stopping || !woken)) return;
      if (tasks.empty()) continue;
      Task task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      performTask(label, task);
      task = nullptr;
      lock.lock();
    }
  }
};

ConcurrentQueue::ConcurrentQueue(std::string label)
    : Queue(label), state_(std::make_shared<State>()) {
  state_->label = std::move(label);
}

namespace {
thread_local const void* currentQueueState = nullptr;
}  // namespace

ConcurrentQueue::~ConcurrentQueue() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->wake.notify_all();
  // The last owner may be one of the queue's own tasks, which must not wait for itself.
  const size_t self = currentQueueState == state_.get() ? 1 : 0;
  state_->workerEnded.wait(lock, [&] { return state_->running == self; });
}

void ConcurrentQueue::async(Task task) {
  std::lock_guard lock(state_->mutex);
  state_->tasks.push_back(std::move(task));
  if (state_->idle >= state_->tasks.size()) {
    state_->wake.notify_one();
    return;
  }
  ++state_->running;
  std::thread([state = state_] {
    currentQueueState = state.get();
    std::unique_lock lock(state->mutex);
    state->work(lock);
    --state->running;
    state->workerEnded.notify_all();
  }).detach();
}

std::shared_ptr<ConcurrentQueue> makeConcurrentQueue(std::string label) {
  return std::make_shared<ConcurrentQueue>(std::move(label));
}

Queue& globalQueue() {
  // Never destroyed: tasks may still be submitted while the process ends.
  static auto* queue = new ConcurrentQueue("com.kesti.corvanto.global-default");
  return *queue;
}

}  // namespace corvanto::dispatch
