#pragma once

#include "tests/support/TempDirectory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kesti::test {

using TempDir = corvanto::testing::TempDirectory;

// A sample made by make_fixtures.sh at build time.
std::string fixture(const std::string& name);

// The whole file; empty when it cannot be read.
std::vector<std::uint8_t> contents(const std::string& path);

}  // namespace kesti::test
