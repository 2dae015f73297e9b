#include "DeviceInfoModule.h"

#include "ModuleRegistry.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <memory>

namespace corvanto::host {
namespace {

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::string addressText(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

// The LAN interfaces: up, broadcast-capable, not loopback, with an IPv4 address and netmask.
Value ipv4Addresses() {
  Value addresses = Value::array();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, &::freeifaddrs);
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || !entry->ifa_netmask || entry->ifa_addr->sa_family != AF_INET) continue;
    const unsigned flags = entry->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK)) continue;
    addresses.push_back({{"interface", entry->ifa_name},
                         {"address", addressText(entry->ifa_addr)},
                         {"netmask", addressText(entry->ifa_netmask)}});
  }
  return addresses;
}

std::string prettyOsName(const std::string& fallback) {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // The key with its equals sign is 12 characters long. A quoted value loses its first and last
    // character, so "Some Linux 1" in quotes becomes Some Linux 1.
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
    return value;
  }
  // Reached when the file cannot be opened, too, as the first getline then fails.
  return fallback;
}

}  // namespace

std::optional<Value> DeviceInfoModule::constantsToExport() {
  utsname system{};
  ::uname(&system);
  return Value{{"systemName", system.sysname},
               {"systemVersion", system.release},
               {"osName", prettyOsName(system.sysname)},
               {"machine", system.machine}};
}

std::vector<Method> DeviceInfoModule::methods() {
  return {
      asyncMethod("getHostName", {}, [](const Arguments&, Promise promise) { promise.resolve(hostName()); }),
      asyncMethod("getIPv4Addresses", {},
                  [](const Arguments&, Promise promise) { promise.resolve(ipv4Addresses()); }),
  };
}

CORVANTO_EXPORT_MODULE(DeviceInfoModule);

}  // namespace corvanto::host
