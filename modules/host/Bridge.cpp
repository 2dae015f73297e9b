/*
 * Builds one record per registered module and routes calls to it by name. A call is looked up,
 * checked against the method's argument table and normalised; asynchronous ones then run on the
 * record's queue, synchronous ones on the calling thread. Events go the other way, from an
 * emitter's sink to the handler under eventMutex_. The records change only in the constructor and
 * destructor, so queued tasks can hold plain pointers into them.
 */
#include "Bridge.h"

#include "ModuleRegistry.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

#include <algorithm>

namespace corvanto::host {

Bridge::Bridge() {
  for (auto& entry : ModuleRegistry::registeredModules()) {
    Record record;
    record.module = entry.make();
    const std::string scriptName = record.module->moduleName();
    // A module that gives no name of its own goes by its class name.
    record.name = scriptName.empty() ? entry.className : scriptName;
    record.queue = record.module->methodQueue();
    if (!record.queue) {
      record.queue = dispatch::makeSerialQueue("com.kesti.corvanto." + record.name + ".methods");
      // A module without a queue gets its own serial one, and is told of it before methods() is
      // called.
      record.module->assignedQueue_ = record.queue;
    }
    record.methods = record.module->methods();
    if (auto* emitter = dynamic_cast<EventEmitter*>(record.module.get())) {
      // The name is copied into the sink because the local record is moved away below. The handler
      // runs with eventMutex_ held, so it must not call setEventHandler itself.
      emitter->setEventSink([this, name = record.name](const std::string& event, const Value& body) {
        std::lock_guard lock(eventMutex_);
        if (eventHandler_) eventHandler_(name, event, body);
      });
    }
    records_.push_back(std::move(record));
  }
}

Bridge::~Bridge() {
  for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
    // The main queue cannot be waited for from the main thread; its calls are already done.
    if (record->queue.get() != &dispatch::mainQueue()) record->queue->sync([] {});
    // Clearing the sink waits for an event being delivered, as both take the emitter's lock. The
    // method bodies go next, before the module they may refer to.
    if (auto* emitter = dynamic_cast<EventEmitter*>(record->module.get())) emitter->setEventSink(nullptr);
    record->methods.clear();
    record->module.reset();
  }
}

std::vector<std::string> Bridge::moduleNames() const {
  std::vector<std::string> names;
  for (const auto& record : records_) names.push_back(record.name);
  return names;
}

// The first match wins, so of two modules with the same name the later one cannot be reached by
// name. The pointer stays good until the bridge is destroyed.
const Bridge::Record* Bridge::recordNamed(const std::string& name) const {
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const Record& record) { return record.name == name; });
  return found == records_.end() ? nullptr : &*found;
}

const Method* Bridge::methodNamed(const Record& record, const std::string& name) {
  const auto found = std::find_if(record.methods.begin(), record.methods.end(),
                                  [&](const Method& method) { return method.scriptName == name; });
  return found == record.methods.end() ? nullptr : &*found;
}

Module* Bridge::moduleNamed(const std::string& name) const {
  const Record* record = recordNamed(name);
  return record ? record->module.get() : nullptr;
}

const std::vector<Method>* Bridge::methodsOf(const std::string& moduleName) const {
  const Record* record = recordNamed(moduleName);
  return record ? &record->methods : nullptr;
}

std::optional<Value> Bridge::constantsOf(const std::string& moduleName) const {
  const Record* record = recordNamed(moduleName);
  return record ? record->module->constantsToExport() : std::nullopt;
}

// The out parameters may be used only when nothing is answered: after a refusal, record or method
// can be null, or method can point at a synchronous one.
std::optional<std::string> Bridge::findAsync(const std::string& moduleName, const std::string& methodName,
                                             const Record*& record, const Method*& method) const {
  record = recordNamed(moduleName);
  if (!record) return "no module named " + moduleName;
  method = methodNamed(*record, methodName);
  if (!method || method->synchronous) return moduleName + " has no asynchronous method " + methodName;
  return std::nullopt;
}

std::optional<std::string> Bridge::invokeAsync(const std::string& moduleName,
                                               const std::string& methodName, Arguments arguments,
                                               std::function<void(Settlement)> settled) {
  const Record* record = nullptr;
  const Method* method = nullptr;
  if (auto refusal = findAsync(moduleName, methodName, record, method)) return refusal;
  // The check has to come before normalising, which cuts surplus arguments and fills in missing
  // ones and would so hide a wrong count.
  if (auto refusal = checkArguments(moduleName, *method, arguments)) return refusal;
  normaliseArguments(*method, arguments);
  record->queue->async([method, arguments = std::move(arguments), settled = std::move(settled)] {
    method->invokeAsync(arguments, Promise(settled));
  });
  return std::nullopt;
}

std::optional<std::string> Bridge::invokeAsyncWithJson(const std::string& moduleName,
                                                       const std::string& methodName, std::string argumentsJson,
                                                       std::function<void(Settlement)> settled) {
  const Record* record = nullptr;
  const Method* method = nullptr;
  if (auto refusal = findAsync(moduleName, methodName, record, method)) return refusal;
  // checkArguments looks at types and the count, so placeholder values of the right kinds are
  // enough to refuse a bad call here, before anything is queued.
  if (auto refusal = checkArguments(moduleName, *method, argumentKinds(argumentsJson))) return refusal;
  record->queue->async([method, text = std::move(argumentsJson), settled = std::move(settled)] {
    // With exceptions off, malformed text does not throw here but gives a discarded value, which
    // is_array turns down.
    Value parsed = Value::parse(text, nullptr, false);
    Arguments parsedArguments;
    // Moves the elements out of the parsed array, so a large argument is not copied.
    if (parsed.is_array()) parsedArguments = std::move(parsed.get_ref<Value::array_t&>());
    normaliseArguments(*method, parsedArguments);
    method->invokeAsync(parsedArguments, Promise(settled));
  });
  return std::nullopt;
}

// Runs on the calling thread and not on the module's queue, so it can overlap with an asynchronous
// method of the same module. A string the method returns is still held as a Value, which keeps it
// apart from a refusal.
Bridge::SyncResult Bridge::invokeSync(const std::string& moduleName, const std::string& methodName,
                                      const Arguments& arguments) {
  const Record* record = recordNamed(moduleName);
  if (!record) return "no module named " + moduleName;
  const Method* method = methodNamed(*record, methodName);
  if (!method || !method->synchronous) return moduleName + " has no synchronous method " + methodName;
  if (auto refusal = checkArguments(moduleName, *method, arguments)) return *refusal;
  Arguments normalised = arguments;
  normaliseArguments(*method, normalised);
  return method->invokeSync(normalised);
}

void Bridge::setEventHandler(EventHandler handler) {
  std::lock_guard lock(eventMutex_);
  eventHandler_ = std::move(handler);
}

// The event name is checked on the calling thread, but the emitter's count changes later, on the
// queue. On a serial queue an addition made before a removal is also counted before it.
std::optional<std::string> Bridge::addListener(const std::string& moduleName, const std::string& eventName) {
  const Record* record = recordNamed(moduleName);
  auto* emitter = record ? dynamic_cast<EventEmitter*>(record->module.get()) : nullptr;
  if (!emitter) return "no event-sending module named " + moduleName;
  const auto events = emitter->supportedEvents();
  if (std::find(events.begin(), events.end(), eventName) == events.end()) {
    return eventName + " is not a supported event of " + moduleName;
  }
  record->queue->async([emitter, eventName] { emitter->addListener(eventName); });
  return std::nullopt;
}

void Bridge::removeListeners(const std::string& moduleName, int count) {
  const Record* record = recordNamed(moduleName);
  auto* emitter = record ? dynamic_cast<EventEmitter*>(record->module.get()) : nullptr;
  // A negative count would raise the emitter's number of listeners: with 2 listeners, removing -1
  // would leave 3.
  if (!emitter || count <= 0) return;
  record->queue->async([emitter, count] { emitter->removeListeners(count); });
}

}  // namespace corvanto::host
