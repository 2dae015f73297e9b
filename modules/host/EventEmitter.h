#pragma once

#include "Module.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvanto::host {

// The base of event-sending modules. The host makes the listener-added call for every
// subscription and reports the removal of listeners; the base counts them and calls
// startObserving at the first and stopObserving when the last one is gone.
class EventEmitter : public Module {
 public:
  using EventSink = std::function<void(const std::string& eventName, const Value& body)>;

  virtual std::vector<std::string> supportedEvents() const = 0;

  // Listener-added call, on the method queue. Overrides pass it on to the base.
  virtual void addListener(const std::string& eventName);
  // On the method queue, when `count` listeners went away.
  virtual void removeListeners(int count);
  virtual void startObserving() {}
  // Observing-stopped call, when the last listener is gone.
  virtual void stopObserving() {}

  // Sends the event to the script from any thread; a null body means none. Dropped while no
  // one listens or when the name is not supported.
  void sendEventWithName(const std::string& eventName, const Value& body = Value());

  int listenerCount() const { return listenerCount_.load(); }

 private:
  friend class Bridge;
  void setEventSink(EventSink sink);

  std::atomic<int> listenerCount_{0};
  std::mutex sinkMutex_;
  EventSink sink_;
};

}  // namespace corvanto::host
