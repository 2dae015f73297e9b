#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvanto::dispatch {

using Task = std::function<void()>;

// A dispatch queue. A task that throws is logged with the queue's label and the queue goes on.
class Queue {
 public:
  explicit Queue(std::string label) : label_(std::move(label)) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  virtual ~Queue() = default;

  virtual void async(Task task) = 0;
  // Runs the task on the queue and waits for it; never call it from a task of the same
  // serial queue.
  void sync(Task task);

  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// Runs one task, logging instead of letting an exception end the worker.
void performTask(const std::string& label, const Task& task);

}  // namespace corvanto::dispatch
