#include "test_files.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace kesti::test {

std::string fixture(const std::string& name)
{
    return (std::filesystem::path(KESTI_FIXTURES_DIR) / name).string();
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kesti-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kesti::test
