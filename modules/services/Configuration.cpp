/*
 * Gives the script the whole build table as constants, and C++ callers single entries from the
 * same table.
 */
#include "Configuration.h"

#include "BuildConfiguration.h"

#include "modules/host/ModuleRegistry.h"

namespace corvanto::services {

std::optional<host::Value> Configuration::constantsToExport() { return buildConfigurationTable(); }

std::optional<std::string> Configuration::entryForKey(const std::string& key) {
  const foundation::Value table = buildConfigurationTable();
  const auto entry = table.find(key);
  if (entry == table.end()) return std::nullopt;
  // Holds because the table has only string values.
  return entry->get<std::string>();
}

CORVANTO_EXPORT_MODULE(Configuration);

}  // namespace corvanto::services
