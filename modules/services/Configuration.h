#pragma once

#include "modules/host/Module.h"

#include <optional>
#include <string>

namespace corvanto::services {

// The script host's configuration module: hands the build configuration table to the script
// as its constants.
class Configuration : public host::Module {
 public:
  std::optional<host::Value> constantsToExport() override;

  // One entry of the table; absent for a key outside it.
  static std::optional<std::string> entryForKey(const std::string& key);
};

}  // namespace corvanto::services
