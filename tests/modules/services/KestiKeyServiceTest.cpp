/*
 * Checks the two key constants that a host::Bridge reports for KestiKeyService, one release pair
 * under each of two environments, and that obfstrWith gives back the text it is handed for one
 * short string and for an empty one.
 */
#include "modules/services/KestiKeyService.h"

#include "modules/host/Bridge.h"

#include <gtest/gtest.h>

#include <regex>

namespace corvanto::services {
namespace {

TEST(KestiKeyServiceTest, CredentialsPerEnvironment) {
  host::Bridge bridge;
  const auto constants = bridge.constantsOf("KestiKeyService");
  ASSERT_TRUE(constants.has_value());
  ASSERT_TRUE(constants->is_object());
  // The sizes are asserted here and further down, so an extra environment, flavour or key fails
  // the test just as a missing one does.
  ASSERT_EQ(constants->size(), 2u);
  const std::regex hex32("[0-9a-f]{32}");
  for (const char* environment : {"mainland", "overseas"}) {
    SCOPED_TRACE(environment);
    const auto& flavours = constants->at(environment);
    ASSERT_EQ(flavours.size(), 1u);
    const auto& release = flavours.at("release");
    ASSERT_EQ(release.size(), 2u);
    for (const char* key : {"ak", "sk"}) {
      ASSERT_TRUE(release.at(key).is_string());
      EXPECT_TRUE(std::regex_match(release.at(key).get<std::string>(), hex32)) << release.at(key);
    }
    EXPECT_NE(release.at("ak"), release.at("sk"));
  }
  // Both environments carry the same pair, so the comparisons below, made on mainland alone, hold
  // for overseas too.
  EXPECT_EQ(constants->at("mainland"), constants->at("overseas"));
  // The build setting is what the script sees.
  EXPECT_EQ(constants->at("mainland").at("release").at("ak"), KESTI_KEY_SERVICE_AK);
  EXPECT_EQ(constants->at("mainland").at("release").at("sk"), KESTI_KEY_SERVICE_SK);
}

TEST(KestiKeyServiceTest, ObfstrWithOnlyConverts) {
  EXPECT_EQ(KestiKeyService::obfstrWith("00ff"), "00ff");
  EXPECT_EQ(KestiKeyService::obfstrWith(""), "");
}

}  // namespace
}  // namespace corvanto::services
