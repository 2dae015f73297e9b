/*
 * Defines an event module that tests can steer from the script side. Its emit method sends a named
 * event, and its observations method reports which listeners were added, how often observing
 * stopped and how many listeners there are now. The record is shared between the host's listener
 * calls and the module's methods, so mutex_ guards it.
 */
#include "modules/host/EventEmitter.h"
#include "modules/host/ModuleRegistry.h"

#include <cstdio>
#include <mutex>

namespace corvanto::host {

// Test-only event module: sends on request and keeps a record of the host's listener calls.
class HostEvents final : public EventEmitter {
 public:
  ~HostEvents() override {
    // Makes the module's destruction visible to whoever reads the process's output. The flush
    // sends the line out even if the process ends without a normal exit.
    std::fputs("HostEvents torn down\n", stdout);
    std::fflush(stdout);
  }

  std::vector<std::string> supportedEvents() const override { return {"withBody", "withoutBody"}; }

  void addListener(const std::string& eventName) override {
    {
      std::lock_guard lock(mutex_);
      added_.push_back(eventName);
    }
    // Called after the lock is released: stopObserving takes the same mutex, which is not
    // recursive, so base class code should not run while it is held.
    EventEmitter::addListener(eventName);
  }

  void stopObserving() override {
    std::lock_guard lock(mutex_);
    ++stopped_;
  }

  std::vector<Method> methods() override {
    return {
        asyncMethod("emit", {{"name", ArgumentKind::String, true}, {"body", ArgumentKind::Object}},
                    [this](const Arguments& arguments, Promise promise) {
                      sendEventWithName(arguments[0].get<std::string>(), arguments[1]);
                      promise.resolve(Value());
                    }),
        asyncMethod("observations", {}, [this](const Arguments&, Promise promise) {
          std::lock_guard lock(mutex_);
          promise.resolve(Value{{"added", added_}, {"stopped", stopped_}, {"listeners", listenerCount()}});
        }),
    };
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> added_;
  int stopped_ = 0;
};

CORVANTO_EXPORT_MODULE(HostEvents);

}  // namespace corvanto::host
