/*
 * Turns sample names into paths below KESTI_FIXTURES_DIR and reads whole files as raw bytes for
 * the tests.
 */
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kesti::test {

std::string fixture(const std::string& name) {
  return (std::filesystem::path(KESTI_FIXTURES_DIR) / name).string();
}

std::vector<std::uint8_t> contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, hence an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace kesti::test
