#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace corvanto::foundation {

// Records, arguments, results and constants keep their key order, as the script wrote them.
using Value = nlohmann::ordered_json;

// Prints as Foundation's pretty printer does: two-space indent, "key" : value, "/" as "\/",
// integral numbers without a fraction, non-ASCII text as raw UTF-8.
std::string prettyPrintedJson(const Value& value);

// A number argument as a 32-bit integer, as NSNumber's intValue gives it: the fraction cut off,
// a value beyond the range held at its nearest end, NaN 0, a boolean 1 or 0, anything else 0.
std::int32_t intValue(const Value& number);

}  // namespace corvanto::foundation
