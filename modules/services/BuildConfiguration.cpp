/*
 * Builds the table of build settings afresh on each call, from literals and the bundle identifier.
 */
#include "BuildConfiguration.h"

#include "platform/foundation/Bundle.h"

namespace corvanto::services {

// Flags and the version code are strings too ("0", "101"); Configuration::entryForKey reads
// entries as strings, so a number here would break it.
foundation::Value buildConfigurationTable() {
  return {
      {"APP_DEBUG", "0"},
      {"APP_INHOUSE", "0"},
      {"APP_RELEASE", "1"},
      {"APP_BUILD_FOR_OVERSEAS", "0"},
      {"APP_BUILD_FOR_ARM64", "0"},
      {"APP_ID_ARM64", "kesti_corvanto_pc_mac_arm64"},
      {"APP_ID_X86_64", "kesti_corvanto_pc_mac_x64"},
      {"APP_VERSION", "1.0.1"},
      {"APP_VERSION_CODE", "101"},
      {"APP_BUNDLE_ID", foundation::kBundleIdentifier},
      {"APP_DISPLAY_NAME", "Corvanto"},
      {"APP_LAUNCHER_BUNDLE_ID", std::string(foundation::kBundleIdentifier) + ".launcher"},
  };
}

}  // namespace corvanto::services
