#include "Log.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace corvanto::foundation {

void systemLog(std::string_view line) {
  const std::string text(line);
  ::syslog(LOG_NOTICE, "%s", text.c_str());
  if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace corvanto::foundation
