#pragma once

#include "Module.h"

namespace corvanto::host {

// What the bundle tells clients about this computer: its host name, the IPv4 addresses of
// its LAN interfaces and its operating system.
class DeviceInfoModule final : public Module {
 public:
  std::string moduleName() const override { return "DeviceInfo"; }
  std::optional<Value> constantsToExport() override;
  std::vector<Method> methods() override;
};

}  // namespace corvanto::host
