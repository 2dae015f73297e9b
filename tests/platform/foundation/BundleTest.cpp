/*
 * Checks how the bundle finds its resources from the executable's path and how the per-user
 * folders follow the XDG variables, with HOME as the fallback. The environment is overridden
 * through scoped objects, so each expectation depends on the overrides in force at that point.
 */
#include "platform/foundation/Bundle.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvanto::foundation {
namespace {

using testing::ScopedEnvironment;

// The executable itself is never created, only the resource is: the root comes from the path,
// where dropping "bin/corvanto" leaves the temporary folder. A resource lookup does look at the
// disk, so the absent index.jsbundle gives no value.
TEST(Bundle, ResourcesLieInLibCorvantoBesideBin) {
  testing::TempDirectory temp;
  temp.write("lib/corvanto/main.jsbundle", "1;");
  const Bundle bundle = Bundle::forExecutable(temp / "bin/corvanto");
  EXPECT_EQ(bundle.bundlePath(), temp.path().string());
  EXPECT_EQ(bundle.resourcePath(), temp / "lib/corvanto");
  EXPECT_EQ(bundle.pathForResource("main", "jsbundle"), temp / "lib/corvanto/main.jsbundle");
  EXPECT_FALSE(bundle.pathForResource("index", "jsbundle").has_value());
}

TEST(Bundle, ApplicationSupportFollowsXdgDataHome) {
  {
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(applicationSupportDirectory(), "/srv/data");
    EXPECT_EQ(applicationStoragePath("defaultUser/Video/thumbnail"),
              "/srv/data/com.kesti.corvanto/defaultUser/Video/thumbnail");
  }
  ScopedEnvironment home("HOME", "/home/u");
  // The XDG specification has relative paths ignored, so a relative value must lead to the same
  // default as a null or empty one.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
    ScopedEnvironment data("XDG_DATA_HOME", unusable);
    EXPECT_EQ(applicationSupportDirectory(), "/home/u/.local/share");
  }
}

// The autostart folder is derived from the config folder, so it must move with it both for an
// absolute XDG_CONFIG_HOME and for the fallback below HOME.
TEST(Bundle, ConfigAndAutostartFollowXdgConfigHome) {
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(userConfigDirectory(), "/srv/config");
    EXPECT_EQ(autostartDirectory(), "/srv/config/autostart");
  }
  ScopedEnvironment home("HOME", "/home/u");
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
    ScopedEnvironment config("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(userConfigDirectory(), "/home/u/.config");
    EXPECT_EQ(autostartDirectory(), "/home/u/.config/autostart");
  }
}

}  // namespace
}  // namespace corvanto::foundation
