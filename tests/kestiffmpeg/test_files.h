#pragma once

#include <filesystem>
#include <string>

namespace kesti::test {

// A sample made by make_fixtures.sh at build time.
std::string fixture(const std::string& name);

// A fresh folder of its own for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace kesti::test
