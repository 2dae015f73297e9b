#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace corvanto::foundation {

// The file-system operations the modules use, with Foundation's NSFileManager semantics:
// nothing throws, failures answer false or absent.
class FileManager {
 public:
  struct Entry {
    std::string name;
    bool isDirectory = false;
  };

  static bool fileExistsAtPath(const std::string& path);
  static bool isDirectoryAtPath(const std::string& path);
  // Creates the folder and every missing folder above it; true when it exists afterwards.
  static bool createDirectoryAtPath(const std::string& path);
  // Removes a file, or a folder with everything in it.
  static bool removeItemAtPath(const std::string& path);
  // The size in bytes from the item's attributes (a symbolic link is followed).
  static std::optional<std::uint64_t> fileSizeAtPath(const std::string& path);
  // The folder's entries, hidden ones included, without descending; absent when it cannot be
  // read, with the reason in `error` when one is given.
  static std::optional<std::vector<Entry>> contentsOfDirectoryAtPath(const std::string& path,
                                                                     std::error_code* error = nullptr);
};

}  // namespace corvanto::foundation
