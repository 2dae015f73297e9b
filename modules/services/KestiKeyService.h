#pragma once

#include "modules/host/Module.h"

#include <string>

namespace corvanto::services {

// The service credentials of each deployment environment, as constants for the script.
class KestiKeyService : public host::Module {
 public:
  std::optional<host::Value> constantsToExport() override;

  static std::string obfstrWith(const char* value);
};

}  // namespace corvanto::services
