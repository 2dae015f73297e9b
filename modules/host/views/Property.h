#pragma once

#include "platform/foundation/Value.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace corvanto::host::views {

using foundation::Value;

// A property value of the wrong kind; the view host turns it into the script's TypeError.
class PropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readers of one property value; null is the caller's "back to the default" and is never
// passed here. Each throws PropertyError naming the property.
std::string stringProperty(const std::string& name, const Value& value);
double numberProperty(const std::string& name, const Value& value);
bool booleanProperty(const std::string& name, const Value& value);
std::vector<std::string> stringListProperty(const std::string& name, const Value& value);
// One of the given words.
std::string choiceProperty(const std::string& name, const Value& value, const std::vector<std::string>& choices);

}  // namespace corvanto::host::views
