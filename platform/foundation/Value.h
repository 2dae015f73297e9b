#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace corvanto::foundation {

// Records, arguments, results and constants keep their key order, as the script wrote them.
using Value = nlohmann::ordered_json;

// Prints as Foundation's pretty printer does: two-space indent, "key" : value, "/" as "\/",
// integral numbers without a fraction, non-ASCII text as raw UTF-8.
std::string prettyPrintedJson(const Value& value);

}  // namespace corvanto::foundation
