/*
 * Gives the host tests a module with predictable answers: echoes by argument kind, awkward texts,
 * rejections, repeated and delayed settlements, and synchronous results. Asynchronous handlers
 * settle the Promise they are given, while synchronous ones return a Value. Handlers index and
 * convert their arguments without checking the required ones, relying on the host to refuse a call
 * that does not fit the declared kinds. A shared counter lets a script see whether refused calls
 * got as far as a handler.
 */
#include "modules/host/Module.h"
#include "modules/host/ModuleRegistry.h"

#include "platform/dispatch/After.h"

#include <atomic>
#include <map>
#include <string>

namespace corvanto::host {

// Test-only module: one method of each kind, settled from its own queue or from another thread.
class HostProbe final : public Module {
 public:
  // ScriptHostTest.cpp expects this object printed with its keys in this order, so the two must
  // change together.
  std::optional<Value> constantsToExport() override {
    return Value{{"answer", 42}, {"name", "probe"}, {"list", {1, 2}}, {"nested", {{"on", true}}}};
  }

  std::vector<Method> methods() override {
    const auto echo = [this](const Arguments& arguments, Promise promise) {
      ++calls_;
      promise.resolve(arguments[0]);
    };
    // The third field of an argument demands a non-null value. echoObject leaves it out, so null
    // is echoed there but refused by the other echoes.
    return {
        asyncMethod("echoString", {{"value", ArgumentKind::String, true}}, echo),
        asyncMethod("echoNumber", {{"value", ArgumentKind::Number, true}}, echo),
        asyncMethod("echoBoolean", {{"value", ArgumentKind::Boolean, true}}, echo),
        asyncMethod("echoArray", {{"value", ArgumentKind::Array, true}}, echo),
        asyncMethod("echoObject", {{"value", ArgumentKind::Object}}, echo),
        asyncMethod("resolveNull", {}, [](const Arguments&, Promise promise) { promise.resolve(Value()); }),
        // Strings that reach the script as they are, and those that must go as JSON text.
        asyncMethod("resolveText", {{"kind", ArgumentKind::String, true}},
                    [](const Arguments& arguments, Promise promise) {
                      const std::map<std::string, std::string> texts = {
                          {"json", R"({"a":[1],"b":"\u0041"})"},
                          {"unicode", "Café ✓ 😀"},
                          {"nul", std::string("a\0b", 3)},
                          {"invalid", "a\xff\xc3" "b"},
                          {"surrogate", "a\xed\xa0\x80" "b"},
                          {"empty", ""},
                      };
                      // An unknown kind makes at() throw.
                      promise.resolve(texts.at(arguments[0].get<std::string>()));
                    }),
        asyncMethod("rejectWith",
                    {{"code", ArgumentKind::String, true},
                     {"message", ArgumentKind::String},
                     {"domain", ArgumentKind::String},
                     {"errorCode", ArgumentKind::Number}},
                    [](const Arguments& arguments, Promise promise) {
                      std::optional<std::string> message;
                      if (arguments[1].is_string()) message = arguments[1].get<std::string>();
                      std::optional<foundation::Error> error;
                      // The error exists only when a domain is given, and errorCode must then be a
                      // number, since it is read without a check.
                      if (arguments[2].is_string()) {
                        error = foundation::Error{arguments[2].get<std::string>(), arguments[3].get<std::int64_t>()};
                      }
                      promise.reject(arguments[0].get<std::string>(), message, error);
                    }),
        // The first settlement wins; the later ones must not reach the script.
        asyncMethod("settleTwice", {}, [](const Arguments&, Promise promise) {
          promise.resolve("first");
          promise.resolve("second");
          promise.reject("-1", "too late", std::nullopt);
        }),
        asyncMethod("resolveLater", {{"milliseconds", ArgumentKind::Number, true}},
                    [](const Arguments& arguments, Promise promise) {
                      const auto delay = std::chrono::milliseconds(arguments[0].get<int>());
                      // The closure copies the promise and the delay because it runs after this
                      // handler has returned. A delay of 20 resolves to 20.
                      dispatch::after(delay, [promise, delay] { promise.resolve(static_cast<int>(delay.count())); });
                    }),
        syncMethod("add", {{"a", ArgumentKind::Number, true}, {"b", ArgumentKind::Number, true}},
                   [this](const Arguments& arguments) {
                     ++calls_;
                     return Value(arguments[0].get<double>() + arguments[1].get<double>());
                   }),
        syncMethod("describe", {{"value", ArgumentKind::Object, true}},
                   [](const Arguments& arguments) { return Value{{"keys", arguments[0].size()}, {"echo", arguments[0]}}; }),
        syncMethod("calls", {}, [this](const Arguments&) { return Value(calls_.load()); }),
    };
  }

 private:
  // Raised by the echo handlers and add, and read by calls; atomic so that handlers on different
  // threads lose no count.
  std::atomic<int> calls_{0};
};

CORVANTO_EXPORT_MODULE(HostProbe);

}  // namespace corvanto::host
