#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvanto::system {

// The items of a JSON object whose every value is a string, as the storage file holds them, read
// in one pass with no document built: the general parser takes 20 ms for the 3 MB that a library
// of 10,000 videos keeps. Answers nothing for any other text (another shape, a value that is not
// a string, a syntax error, bytes that are not UTF-8), which the general parser then reads and
// judges; whatever it answers, the general parser answers too. A key given twice keeps its last
// value, as there.
std::optional<std::map<std::string, std::string>> readStringObject(std::string_view text);

}  // namespace corvanto::system
