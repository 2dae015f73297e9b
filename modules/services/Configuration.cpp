#include "Configuration.h"

#include "BuildConfiguration.h"

#include "modules/host/ModuleRegistry.h"

namespace corvanto::services {

std::optional<host::Value> Configuration::constantsToExport() { return buildConfigurationTable(); }

std::optional<std::string> Configuration::entryForKey(const std::string& key) {
  return buildConfigurationEntry(key);
}

CORVANTO_EXPORT_MODULE(Configuration);

}  // namespace corvanto::services
