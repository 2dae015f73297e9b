/*
 * Describes script methods and checks calls against their argument tables. checkArguments decides
 * whether a call fits and normaliseArguments then gives it the exact shape the method body
 * expects. argumentKinds serves calls that arrive as JSON: it yields placeholders with the right
 * types, so the same check can run without a full parse.
 */
#include "Method.h"

namespace corvanto::host {
namespace {

bool fits(ArgumentKind kind, const Value& value) {
  switch (kind) {
    case ArgumentKind::String: return value.is_string();
    // A boolean is a number to the native side, as true is 1 there.
    case ArgumentKind::Number: return value.is_number() || value.is_boolean();
    case ArgumentKind::Boolean: return value.is_boolean();
    case ArgumentKind::Array: return value.is_array();
    case ArgumentKind::Object: return value.is_object();
  }
  // Reached only by a kind outside the enumeration.
  return false;
}

}  // namespace

const char* argumentKindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::String: return "string";
    case ArgumentKind::Number: return "number";
    case ArgumentKind::Boolean: return "boolean";
    case ArgumentKind::Array: return "array";
    case ArgumentKind::Object: return "object";
  }
  return "value";
}

// Afterwards there is one argument for each entry of the table: missing ones are null and surplus
// ones are cut, so a body can index without checking the size. Booleans given for numbers become 1
// or 0.
void normaliseArguments(const Method& method, Arguments& arguments) {
  arguments.resize(method.arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (method.arguments[i].kind == ArgumentKind::Number && arguments[i].is_boolean()) {
      arguments[i] = arguments[i].get<bool>() ? 1 : 0;
    }
  }
}

// One pass that notes the first character of each top-level element and skips the rest by depth.
// For ["a,]",{"k":[1]},3] it answers a string, an object and a number: the comma and bracket
// inside the string are ignored, and the inner array lies at depth 3. It does not validate the
// text; text that does not start with an array gives no kinds.
Arguments argumentKinds(const std::string& json) {
  Arguments kinds;
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  bool valueNext = false;
  for (const char c : json) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (depth == 0 && c != '[') return {};
    // The test for a closing bracket keeps [] at no arguments. The character is then handled again
    // below, where a quote opens the string and a bracket goes one level deeper.
    if (depth == 1 && valueNext && c != ']') {
      valueNext = false;
      if (c == '"') kinds.emplace_back(Value::value_t::string);
      else if (c == '{') kinds.emplace_back(Value::value_t::object);
      else if (c == '[') kinds.emplace_back(Value::value_t::array);
      else if (c == 't' || c == 'f') kinds.emplace_back(false);
      else if (c == 'n') kinds.emplace_back(nullptr);
      else kinds.emplace_back(0);
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // True for the outermost bracket alone; inside a nested one, no element is counted until a
      // comma back at depth 1.
      valueNext = depth == 0;
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) return kinds;
    } else if (c == ',' && depth == 1) {
      valueNext = true;
    }
  }
  return kinds;
}

Method asyncMethod(std::string scriptName, std::vector<Argument> arguments,
                   std::function<void(const Arguments&, Promise)> body) {
  Method method;
  method.scriptName = std::move(scriptName);
  method.arguments = std::move(arguments);
  method.invokeAsync = std::move(body);
  return method;
}

Method syncMethod(std::string scriptName, std::vector<Argument> arguments,
                  std::function<Value(const Arguments&)> body) {
  Method method;
  method.scriptName = std::move(scriptName);
  method.arguments = std::move(arguments);
  method.synchronous = true;
  method.invokeSync = std::move(body);
  return method;
}

// Too many arguments are refused, but too few are not in themselves: a missing one counts as null,
// which passes unless the table demands a value. The first argument that does not fit decides the
// message.
std::optional<std::string> checkArguments(const std::string& moduleName, const Method& method,
                                          const Arguments& arguments) {
  const std::string where = moduleName + "." + method.scriptName;
  if (arguments.size() > method.arguments.size()) {
    return where + " takes " + std::to_string(method.arguments.size()) + " argument(s), got " +
           std::to_string(arguments.size());
  }
  for (size_t i = 0; i < method.arguments.size(); ++i) {
    const Argument& expected = method.arguments[i];
    const Value& given = i < arguments.size() ? arguments[i] : Value();
    if (given.is_null() ? !expected.nonNull : fits(expected.kind, given)) continue;
    const std::string kind = std::string(expected.nonNull ? "non-null " : "") + argumentKindName(expected.kind);
    // The article follows the first letter of the whole phrase: "an object", but "a non-null
    // object".
    const char* article = kind[0] == 'a' || kind[0] == 'o' ? "an " : "a ";
    return where + ": argument " + std::to_string(i) + " (" + expected.name + ") must be " + article + kind +
           ", got " + given.type_name();
  }
  return std::nullopt;
}

}  // namespace corvanto::host
