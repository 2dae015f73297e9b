/*
 * Exports the build's key pair to the script as constants, nested by environment, then "release",
 * then "ak" and "sk".
 */
#include "KestiKeyService.h"

#include "modules/host/ModuleRegistry.h"

namespace corvanto::services {

// Set by the build (CORVANTO_KEY_SERVICE_AK, CORVANTO_KEY_SERVICE_SK).
static const char kServiceAccessKey[] = KESTI_KEY_SERVICE_AK;
static const char kServiceSecretKey[] = KESTI_KEY_SERVICE_SK;

// Copies the text unchanged; value must not be null.
std::string KestiKeyService::obfstrWith(const char* value) { return value; }

std::optional<host::Value> KestiKeyService::constantsToExport() {
  const host::Value release = {{"release", {{"ak", obfstrWith(kServiceAccessKey)}, {"sk", obfstrWith(kServiceSecretKey)}}}};
  // Both environments get the same pair.
  return host::Value{{"mainland", release}, {"overseas", release}};
}

CORVANTO_EXPORT_MODULE(KestiKeyService);

}  // namespace corvanto::services
