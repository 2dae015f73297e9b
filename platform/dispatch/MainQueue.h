#pragma once

#include "Queue.h"

#include <chrono>
#include <functional>

namespace corvanto::dispatch {

// The queue of the main thread: the GLib default main context, with or without a window.
// Tasks run in submission order whenever the context is iterated.
Queue& mainQueue();

// Iterates the main context on the calling thread until `done` answers true or the timeout
// passes; answers `done()`. For the process entry and for tests that stand in for it.
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace corvanto::dispatch
