#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvanto::foundation {

// One argument of a desktop entry's Exec key as the file holds it, so that a launcher hands the
// program exactly `argument`: quoted, with "%" doubled and the string escapes applied. Absent
// when an entry cannot carry it: not UTF-8, or a control character other than tab, newline and
// carriage return.
std::optional<std::string> desktopEntryExecArgument(std::string_view argument);

}  // namespace corvanto::foundation
