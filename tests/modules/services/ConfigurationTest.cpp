/*
 * Checks the build settings in two ways: as the constants the bridge hands to the script, and
 * through the lookup by key in C++.
 */
#include "modules/services/Configuration.h"

#include "modules/host/Bridge.h"

#include <gtest/gtest.h>

#include <regex>

namespace corvanto::services {
namespace {

TEST(ConfigurationTest, TheScriptSeesTheTwelveEntriesAsStrings) {
  host::Bridge bridge;
  const auto constants = bridge.constantsOf("Configuration");
  ASSERT_TRUE(constants.has_value());
  // The whole map is compared, so an added or missing entry fails as much as a changed one.
  // Numbers and flags are strings too, "101" and not 101.
  const foundation::Value expected = {
      {"APP_DEBUG", "0"},
      {"APP_INHOUSE", "0"},
      {"APP_RELEASE", "1"},
      {"APP_BUILD_FOR_OVERSEAS", "0"},
      {"APP_BUILD_FOR_ARM64", "0"},
      {"APP_ID_ARM64", "kesti_corvanto_pc_mac_arm64"},
      {"APP_ID_X86_64", "kesti_corvanto_pc_mac_x64"},
      {"APP_VERSION", "1.0.1"},
      {"APP_VERSION_CODE", "101"},
      {"APP_BUNDLE_ID", "com.kesti.corvanto"},
      {"APP_DISPLAY_NAME", "Corvanto"},
      {"APP_LAUNCHER_BUNDLE_ID", "com.kesti.corvanto.launcher"},
  };
  EXPECT_EQ(*constants, expected);
  // Requires at least two parts joined by dots, in lower-case letters and digits only.
  const std::regex reverseDns(R"([a-z0-9]+(\.[a-z0-9]+)+)");
  for (const char* key : {"APP_BUNDLE_ID", "APP_LAUNCHER_BUNDLE_ID"}) {
    EXPECT_TRUE(std::regex_match(constants->at(key).get<std::string>(), reverseDns)) << key;
  }
}

TEST(ConfigurationTest, EntryByKey) {
  EXPECT_EQ(Configuration::entryForKey("APP_RELEASE"), "1");
  EXPECT_EQ(Configuration::entryForKey("APP_VERSION_CODE"), "101");
  // Keys must match exactly: another case or a trailing blank finds nothing, and the answer is
  // nullopt, not an empty string.
  for (const char* missing : {"", "APP_NAME", "app_debug", "APP_DEBUG "}) {
    EXPECT_EQ(Configuration::entryForKey(missing), std::nullopt) << '"' << missing << '"';
  }
}

}  // namespace
}  // namespace corvanto::services
