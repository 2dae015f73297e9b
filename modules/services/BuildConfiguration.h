#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace corvanto::services {

// How this application was built, as the script reads it: string keys, string values.
foundation::Value buildConfigurationTable();

// The value stored under the key; absent for a key outside the table.
std::optional<std::string> buildConfigurationEntry(const std::string& key);

}  // namespace corvanto::services
