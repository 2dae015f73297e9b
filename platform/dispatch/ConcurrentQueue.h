#pragma once

#include "Queue.h"

#include <memory>

namespace corvanto::dispatch {

// Runs its tasks in parallel. A task may block for as long as it likes (a server's accept
// loop): the queue starts another thread whenever none is idle, and an idle thread ends
// after a while. Destruction lets the submitted tasks finish, then joins every thread.
class ConcurrentQueue final : public Queue {
 public:
  explicit ConcurrentQueue(std::string label);
  ~ConcurrentQueue() override;

  void async(Task task) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

std::shared_ptr<ConcurrentQueue> makeConcurrentQueue(std::string label);

// The process-wide queue of default priority, for work that belongs to no queue of its own.
Queue& globalQueue();

}  // namespace corvanto::dispatch
