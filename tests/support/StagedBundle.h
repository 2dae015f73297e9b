#pragma once

#include <filesystem>

namespace corvanto::testing {

// Copies the staged application folder whose program is `executable` (<bundle>/bin/corvanto)
// to `bundle`, for tests that need it under a name of their own.
inline void copyBuiltBundle(const std::filesystem::path& executable, const std::filesystem::path& bundle) {
  namespace fs = std::filesystem;
  const fs::path built = executable.parent_path().parent_path();
  fs::create_directories(bundle);
  fs::copy(built / "bin", bundle / "bin", fs::copy_options::recursive);
  fs::copy(built / "lib", bundle / "lib", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

}  // namespace corvanto::testing
