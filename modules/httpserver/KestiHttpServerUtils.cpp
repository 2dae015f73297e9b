#include "KestiHttpServerUtils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

namespace corvanto::httpserver {

namespace {

// en0 and en1 are what the announcement has always gone out on; elsewhere their Linux
// counterparts are the broadcast-capable interfaces that are up and not loopback.
bool qualifies(const ifaddrs& entry) {
  if (std::strcmp(entry.ifa_name, "en0") == 0 || std::strcmp(entry.ifa_name, "en1") == 0) return true;
  const unsigned flags = entry.ifa_flags;
  return (flags & IFF_UP) && (flags & IFF_BROADCAST) && !(flags & IFF_LOOPBACK);
}

}  // namespace

std::optional<std::vector<std::string>> KestiHttpServerUtils::getbroadcastAddresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, &::freeifaddrs);

  std::vector<std::string> addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr) continue;
    if (entry->ifa_addr->sa_family != AF_INET || !qualifies(*entry)) continue;
    in_addr address{};
    in_addr netmask{};
    std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, sizeof address);
    std::memcpy(&netmask, &reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr, sizeof netmask);
    in_addr broadcast{};
    broadcast.s_addr = address.s_addr | ~netmask.s_addr;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &broadcast, text, sizeof text) != nullptr) addresses.emplace_back(text);
  }
  return addresses;
}

}  // namespace corvanto::httpserver
