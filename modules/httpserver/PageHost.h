#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvanto::httpserver {

// Whether a request's Host header names this computer: an IP address literal, or one of
// `names` (lower case), either with a port or none. The page's routes answer nothing else, so
// a web site that points a name of its own at this computer cannot read the library from a
// browser in the house.
bool hostNamesThisComputer(std::string_view host, const std::vector<std::string>& names);

}  // namespace corvanto::httpserver
