#pragma once

#include "Queue.h"

#include <memory>
#include <thread>

namespace corvanto::dispatch {

// Runs its tasks one at a time, in the order they were submitted, on a thread of its own.
// Destruction lets the tasks already submitted run, then ends the thread.
class SerialQueue final : public Queue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;

  void async(Task task) override;
  // Whether the calling thread is this queue's worker.
  bool isCurrent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

std::shared_ptr<SerialQueue> makeSerialQueue(std::string label);

}  // namespace corvanto::dispatch
