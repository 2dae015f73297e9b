#pragma once

#include "Bridge.h"
#include "ScriptViews.h"

#include "platform/dispatch/MainTimer.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef const struct OpaqueJSContext* JSContextRef;
typedef struct OpaqueJSContext* JSGlobalContextRef;
typedef struct OpaqueJSValue* JSObjectRef;
typedef const struct OpaqueJSValue* JSValueRef;

namespace corvanto::host {

// Runs the UI bundle on JavaScriptCore, on the main thread, and gives it the `host` global:
// the bridge's modules, events, argv, exit, console and timers. Settlements and events that
// arrive on other threads are posted to the main queue before they touch the script.
class ScriptHost {
 public:
  struct Options {
    std::vector<std::string> argv;
    bool headless = true;
    // host.exit(code); the owner ends the main loop.
    std::function<void(int)> exit;
    // The window's views behind host.ui; without them host.ui is null. They outlive the host.
    ScriptViews* views = nullptr;
  };

  ScriptHost(Bridge& bridge, Options options);
  // Cancels the timers and drops whatever is still pending; the bridge outlives the host.
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Loads and runs the bundle at a file path or file URL; answers why it could not (missing,
  // unreadable, a syntax error, an exception at its top level).
  std::optional<std::string> runBundleAtURL(const std::string& url);
  std::optional<std::string> evaluate(const std::string& source, const std::string& sourceURL);

 private:
  struct Callbacks;
  friend struct Callbacks;

  void installPrelude();
  void settle(int id, const Settlement& settlement);
  void dispatchEvent(const std::string& module, const std::string& event, const Value& body);
  void dispatchViewEvent(int tag, const std::string& event, const Value& body);
  void startTimer(int id, unsigned milliseconds);
  void stopTimer(int id);
  void fireTimer(int id);
  // Calls one of the prelude's functions; an exception it throws is reported, not passed on.
  void callPrelude(JSObjectRef function, std::initializer_list<JSValueRef> arguments);
  void reportUncaught(JSValueRef exception);
  std::string describe(JSValueRef value);
  // Counts the text that crossed to or from the script; enough of it arms a collection.
  void countTraffic(std::size_t bytes);
  void armCollection(std::chrono::milliseconds delay);
  void collectGarbage();

  Bridge& bridge_;
  Options options_;
  JSGlobalContextRef context_ = nullptr;
  JSObjectRef settleFunction_ = nullptr;
  JSObjectRef dispatchEventFunction_ = nullptr;
  JSObjectRef fireTimerFunction_ = nullptr;
  JSObjectRef describeFunction_ = nullptr;
  JSObjectRef viewEventFunction_ = nullptr;
  int nextCallId_ = 1;
  std::map<int, dispatch::MainTimer> timers_;
  std::size_t trafficSinceCollection_ = 0;
  std::chrono::steady_clock::time_point lastTraffic_;
  dispatch::MainTimer collection_;
  dispatch::MainTimer followUp_;
  // Tasks posted to the main queue hold a weak reference: one that runs after the host is
  // gone finds it expired.
  std::shared_ptr<ScriptHost*> self_;
};

}  // namespace corvanto::host
