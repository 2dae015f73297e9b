#pragma once

#include "modules/host/Module.h"

namespace corvanto::system {

// What the bundle tells clients about this computer: its host name, the IPv4 addresses of
// its LAN interfaces and its operating system.
class DeviceInfoModule final : public host::Module {
 public:
  std::string moduleName() const override { return "DeviceInfo"; }
  std::optional<host::Value> constantsToExport() override;
  std::vector<host::Method> methods() override;
};

}  // namespace corvanto::system
