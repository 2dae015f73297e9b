#pragma once

#include <string>
#include <vector>

namespace corvanto::foundation {

// This computer's host name, or "localhost" when the system has none to give.
std::string hostName();

// The names by which this computer is reached on the LAN, lower case: its host name, the same
// with ".local" (multicast DNS), and "localhost".
std::vector<std::string> namesOfThisComputer();

}  // namespace corvanto::foundation
