#include "test_files.h"

#include <filesystem>

namespace kesti::test {

std::string fixture(const std::string& name) {
  return (std::filesystem::path(KESTI_FIXTURES_DIR) / name).string();
}

}  // namespace kesti::test
