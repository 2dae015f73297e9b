/*
 * Runs tasks behind a catch-all that logs what they throw; sync() builds on it, submitting a
 * wrapper through async() and blocking on a promise.
 */
#include "Queue.h"

#include "platform/foundation/Log.h"

#include <exception>
#include <future>

namespace corvanto::dispatch {

void Queue::sync(Task task) {
  std::promise<void> done;
  async([&] {
    // Exceptions stop inside performTask(), so the promise is set and the caller wakes even when
    // the task throws.
    performTask(label_, task);
    done.set_value();
  });
  done.get_future().wait();
}

void performTask(const std::string& label, const Task& task) {
  try {
    task();
  } catch (const std::exception& exception) {
    foundation::systemLog("task on queue " + label + " threw: " + exception.what());
  } catch (...) {
    foundation::systemLog("task on queue " + label + " threw an unknown exception");
  }
}

}  // namespace corvanto::dispatch
