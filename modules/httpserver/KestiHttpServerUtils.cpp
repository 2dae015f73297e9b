/*
 * Turns the system's list of LAN IPv4 interfaces into broadcast addresses, one per entry with
 * duplicates kept; a readable list with no entries gives an empty vector, not an absent one.
 */
#include "KestiHttpServerUtils.h"

#include "platform/foundation/NetworkInterfaces.h"

namespace corvanto::httpserver {

std::optional<std::vector<std::string>> KestiHttpServerUtils::getbroadcastAddresses() {
  const auto interfaces = foundation::lanIPv4Interfaces();
  if (!interfaces) return std::nullopt;
  std::vector<std::string> addresses;
  for (const foundation::IPv4Interface& entry : *interfaces) addresses.push_back(entry.broadcast);
  return addresses;
}

}  // namespace corvanto::httpserver
