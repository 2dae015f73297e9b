#pragma once

#include "EventEmitter.h"
#include "Module.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvanto::host {


// Makes every registered module once and calls its methods on its method queue. The script
// engine sits on top of this; C++ callers (tests among them) use it directly.
class Bridge {
 public:
  using EventHandler =
      std::function<void(const std::string& moduleName, const std::string& eventName, const Value& body)>;
  // What a synchronous call answers: its value, or why it was refused.
  using SyncResult = std::variant<Value, std::string>;

  Bridge();
  // Lets every method queue finish what it holds, then releases the modules, last made first.
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  std::vector<std::string> moduleNames() const;
  Module* moduleNamed(const std::string& name) const;
  const std::vector<Method>* methodsOf(const std::string& moduleName) const;
  std::optional<Value> constantsOf(const std::string& moduleName) const;

  // Runs the asynchronous method on the module's queue; `settled` gets its settlement, on the
  // thread that settles. Answers why the call was refused (unknown name, arguments that do not
  // fit the table); a refused call runs nothing.
  std::optional<std::string> invokeAsync(const std::string& moduleName, const std::string& methodName,
                                         Arguments arguments, std::function<void(Settlement)> settled);
  // The same for the arguments as a JSON array, as a script sends them: only their kinds are
  // read on the calling thread, and the whole text is parsed on the module's queue, so a large
  // argument (a library's record) does not hold the main thread.
  std::optional<std::string> invokeAsyncWithJson(const std::string& moduleName, const std::string& methodName,
                                                 std::string argumentsJson, std::function<void(Settlement)> settled);
  SyncResult invokeSync(const std::string& moduleName, const std::string& methodName,
                        const Arguments& arguments);

  // Receives every event a module sends while it has listeners, on the sending thread.
  void setEventHandler(EventHandler handler);
  // The listener-added call, on the module's queue; answers why it was refused.
  std::optional<std::string> addListener(const std::string& moduleName, const std::string& eventName);
  // Reports that `count` listeners of the module went away, on the module's queue.
  void removeListeners(const std::string& moduleName, int count);

 private:
  struct Record {
    std::string name;
    std::unique_ptr<Module> module;
    std::shared_ptr<dispatch::Queue> queue;
    std::vector<Method> methods;
  };

  const Record* recordNamed(const std::string& name) const;
  static const Method* methodNamed(const Record& record, const std::string& name);
  // Finds the module and the asynchronous method a call names; answers why when there is none.
  std::optional<std::string> findAsync(const std::string& moduleName, const std::string& methodName,
                                       const Record*& record, const Method*& method) const;

  std::vector<Record> records_;
  std::mutex eventMutex_;
  EventHandler eventHandler_;
};

}  // namespace corvanto::host
