/*
 * Tells the script about the machine it runs on. The system's names and version are exported as
 * constants, read from uname and /etc/os-release, while the host name and LAN addresses are
 * methods, looked up afresh on each call.
 */
#include "DeviceInfoModule.h"

#include "modules/host/ModuleRegistry.h"

#include "platform/foundation/HostName.h"
#include "platform/foundation/NetworkInterfaces.h"

#include <sys/utsname.h>

#include <fstream>

namespace corvanto::system {

using host::Arguments;
using host::asyncMethod;
using host::Method;
using host::Promise;
using host::Value;

namespace {

// The LAN interfaces' IPv4 addresses, each with its netmask and broadcast address.
Value ipv4Addresses() {
  Value addresses = Value::array();
  // A failed interface lookup gives the script an empty array, the same as a machine with no LAN
  // interface.
  for (const auto& entry : foundation::lanIPv4Interfaces().value_or(std::vector<foundation::IPv4Interface>{})) {
    addresses.push_back({{"interface", entry.name},
                         {"address", entry.address},
                         {"netmask", entry.netmask},
                         {"broadcast", entry.broadcast}});
  }
  return addresses;
}

std::string prettyOsName(const std::string& fallback) {
  std::ifstream release("/etc/os-release");
  std::string line;
  while (std::getline(release, line)) {
    // rfind from position 0 matches only at the start of the line.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=". The value may be quoted: "Debian 12" in quotes loses its
    // first and last character, an unquoted one stays whole.
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
    return value;
  }
  return fallback;
}

}  // namespace

std::optional<Value> DeviceInfoModule::constantsToExport() {
  // Zeroed first, so the fields read as empty strings if uname fails.
  utsname system{};
  ::uname(&system);
  return Value{{"systemName", system.sysname},
               {"systemVersion", system.release},
               {"osName", prettyOsName(system.sysname)},
               {"machine", system.machine}};
}

std::vector<Method> DeviceInfoModule::methods() {
  return {
      asyncMethod("getHostName", {}, [](const Arguments&, Promise promise) { promise.resolve(foundation::hostName()); }),
      asyncMethod("getIPv4Addresses", {},
                  [](const Arguments&, Promise promise) { promise.resolve(ipv4Addresses()); }),
  };
}

CORVANTO_EXPORT_MODULE(DeviceInfoModule);

}  // namespace corvanto::system
