#pragma once

#include "tests/support/TempDirectory.h"

#include <string>

namespace kesti::test {

using TempDir = corvanto::testing::TempDirectory;

// A sample made by make_fixtures.sh at build time.
std::string fixture(const std::string& name);

}  // namespace kesti::test
