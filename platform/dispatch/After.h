#pragma once

#include "Queue.h"

#include <chrono>

namespace corvanto::dispatch {

// Submits the task to the global default-priority queue once the delay has passed.
void after(std::chrono::nanoseconds delay, Task task);

}  // namespace corvanto::dispatch
