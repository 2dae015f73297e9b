/*
 * Writes one line to syslog at notice level, and systemLog also echoes it to a terminal.
 */
#include "Log.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace corvanto::foundation {

void systemLog(std::string_view line) {
  systemLogOnly(line);
  if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void systemLogOnly(std::string_view line) {
  // The copy supplies the terminator that %s needs and a string_view may lack.
  const std::string text(line);
  ::syslog(LOG_NOTICE, "%s", text.c_str());
}

}  // namespace corvanto::foundation
