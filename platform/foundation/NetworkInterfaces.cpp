/*
 * Walks the system's interface list, keeps the IPv4 entries that qualify by name or flags, and
 * works out each broadcast address from address and netmask.
 */
#include "NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

namespace corvanto::foundation {

namespace {

bool qualifies(const ifaddrs& entry) {
  // These two names pass whatever their flags, so they are listed even when down.
  if (std::strcmp(entry.ifa_name, "en0") == 0 || std::strcmp(entry.ifa_name, "en1") == 0) return true;
  const unsigned flags = entry.ifa_flags;
  return (flags & IFF_UP) && (flags & IFF_BROADCAST) && !(flags & IFF_LOOPBACK);
}

std::string dottedDecimal(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

in_addr ipv4Of(const sockaddr* address) {
  in_addr value{};
  std::memcpy(&value, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, sizeof value);
  return value;
}

}  // namespace

std::optional<std::vector<IPv4Interface>> lanIPv4Interfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, &::freeifaddrs);

  std::vector<IPv4Interface> interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // getifaddrs leaves these pointers null for interfaces without an address or netmask.
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr) continue;
    if (entry->ifa_addr->sa_family != AF_INET || !qualifies(*entry)) continue;
    const in_addr address = ipv4Of(entry->ifa_addr);
    const in_addr netmask = ipv4Of(entry->ifa_netmask);
    in_addr broadcast{};
    broadcast.s_addr = address.s_addr | ~netmask.s_addr;
    interfaces.push_back({entry->ifa_name, dottedDecimal(address), dottedDecimal(netmask), dottedDecimal(broadcast)});
  }
  return interfaces;
}

}  // namespace corvanto::foundation
