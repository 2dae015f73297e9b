#include "platform/foundation/Bundle.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvanto::foundation {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnvironment() { old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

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
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/path"}) {
    ScopedEnvironment data("XDG_DATA_HOME", unusable);
    EXPECT_EQ(applicationSupportDirectory(), "/home/u/.local/share");
  }
}

}  // namespace
}  // namespace corvanto::foundation
