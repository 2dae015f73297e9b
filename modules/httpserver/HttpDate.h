#pragma once

#include <chrono>
#include <string>

namespace corvanto::httpserver {

// The IMF-fixdate of RFC 9110 section 5.6.7, "Sun, 06 Nov 1994 08:49:37 GMT", whatever the
// process's locale.
std::string httpDate(std::chrono::system_clock::time_point when);

}  // namespace corvanto::httpserver
