#pragma once

#include <string_view>

namespace corvanto::foundation {

// One line to the system log (syslog), and to standard error when that is a terminal.
void systemLog(std::string_view line);

// One line to the system log alone, for what the script tells the person itself.
void systemLogOnly(std::string_view line);

}  // namespace corvanto::foundation
