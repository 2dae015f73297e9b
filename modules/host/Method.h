#pragma once

#include "Promise.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::host {

using Arguments = std::vector<Value>;

enum class ArgumentKind { String, Number, Boolean, Array, Object };

struct Argument {
  std::string name;
  ArgumentKind kind;
  bool nonNull = false;
};

// One entry of a module's method table.
struct Method {
  std::string scriptName;
  std::vector<Argument> arguments;
  bool synchronous = false;
  // Asynchronous methods settle the promise, now or later, from any thread.
  std::function<void(const Arguments&, Promise)> invokeAsync;
  // Synchronous methods answer directly.
  std::function<Value(const Arguments&)> invokeSync;
};

Method asyncMethod(std::string scriptName, std::vector<Argument> arguments,
                   std::function<void(const Arguments&, Promise)> body);
Method syncMethod(std::string scriptName, std::vector<Argument> arguments,
                  std::function<Value(const Arguments&)> body);

// Why the arguments do not fit the method's table, naming module, method and argument; absent
// when they fit. Missing trailing arguments count as null.
std::optional<std::string> checkArguments(const std::string& moduleName, const Method& method,
                                          const Arguments& arguments);

// Pads missing trailing arguments with null and turns booleans given for numbers into 1 or 0,
// so a method body sees exactly the kinds of its table.
void normaliseArguments(const Method& method, Arguments& arguments);
// The values of a JSON array, each as an empty value of its kind, read without parsing what
// they hold: enough for checkArguments. Empty for a text that is not an array.
Arguments argumentKinds(const std::string& json);

const char* argumentKindName(ArgumentKind kind);

}  // namespace corvanto::host
