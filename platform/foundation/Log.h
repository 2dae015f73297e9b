#pragma once

#include <string_view>

namespace corvanto::foundation {

// One line to the system log (syslog), and to standard error when that is a terminal.
void systemLog(std::string_view line);

}  // namespace corvanto::foundation
