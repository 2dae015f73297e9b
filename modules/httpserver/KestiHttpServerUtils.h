#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanto::httpserver {

// getbroadcastAddresses keeps the spelling the module has always used.
class KestiHttpServerUtils {
 public:
  // The IPv4 broadcast address of every qualifying interface address, in the system's order,
  // in dotted decimal; absent when the interface list cannot be read.
  static std::optional<std::vector<std::string>> getbroadcastAddresses();
};

}  // namespace corvanto::httpserver
