/*
 * Checks a script value's kind and converts it to a C++ type. The readers share no state and throw
 * before they return anything, so a caller that assigns the result directly keeps its old setting
 * when the value does not fit.
 */
#include "Property.h"

#include <algorithm>
#include <cmath>

namespace corvanto::host::views {

std::string stringProperty(const std::string& name, const Value& value) {
  if (!value.is_string()) throw PropertyError(name + " must be a string, got " + value.type_name());
  return value.get<std::string>();
}

double numberProperty(const std::string& name, const Value& value) {
  // The kind is tested first, so the conversion to double runs only on a number.
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    throw PropertyError(name + " must be a finite number, got " + value.dump());
  }
  return value.get<double>();
}

bool booleanProperty(const std::string& name, const Value& value) {
  if (!value.is_boolean()) throw PropertyError(name + " must be a boolean, got " + value.type_name());
  return value.get<bool>();
}

std::vector<std::string> stringListProperty(const std::string& name, const Value& value) {
  // A lone string counts as a list of one and is not split: "a b" gives one entry, not two.
  if (value.is_string()) return {value.get<std::string>()};
  if (!value.is_array()) throw PropertyError(name + " must be an array of strings, got " + value.type_name());
  std::vector<std::string> list;
  for (const auto& entry : value) {
    if (!entry.is_string()) throw PropertyError(name + " must be an array of strings, got " + value.dump());
    list.push_back(entry.get<std::string>());
  }
  return list;
}

std::string choiceProperty(const std::string& name, const Value& value, const std::vector<std::string>& choices) {
  // A value of another kind is searched as an empty word, so it ends in the same error as an
  // unknown word.
  const std::string word = value.is_string() ? value.get<std::string>() : std::string();
  if (std::find(choices.begin(), choices.end(), word) != choices.end()) return word;
  std::string list;
  for (const auto& choice : choices) list += (list.empty() ? "" : ", ") + choice;
  throw PropertyError(name + " must be one of " + list + ", got " + value.dump());
}

}  // namespace corvanto::host::views
