/*
 * Counts listeners without a lock and passes events to the sink under one, so clearing the sink
 * waits for a delivery in progress.
 */
#include "EventEmitter.h"

#include "platform/foundation/Log.h"

#include <algorithm>

namespace corvanto::host {

void EventEmitter::addListener(const std::string&) {
  // fetch_add answers the old count, so only the step from 0 to 1 starts observing.
  if (listenerCount_.fetch_add(1) == 0) startObserving();
}

void EventEmitter::removeListeners(int count) {
  int current = listenerCount_.load();
  int remaining;
  do {
    remaining = std::max(0, current - count);
  } while (!listenerCount_.compare_exchange_weak(current, remaining));
  // Here current is the count that was replaced. Removing 5 of 2 leaves 0 and stops observing;
  // removing at 0 does not stop it again.
  if (current > 0 && remaining == 0) stopObserving();
}

void EventEmitter::sendEventWithName(const std::string& eventName, const Value& body) {
  const auto events = supportedEvents();
  if (std::find(events.begin(), events.end(), eventName) == events.end()) {
    foundation::systemLog("event " + eventName + " is not a supported event of " + moduleName());
    return;
  }
  if (listenerCount_.load() == 0) return;
  std::lock_guard lock(sinkMutex_);
  if (sink_) sink_(eventName, body);
}

void EventEmitter::setEventSink(EventSink sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = std::move(sink);
}

}  // namespace corvanto::host
