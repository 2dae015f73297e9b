#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

  // The whole content of a regular file; absent when it cannot be read, with the reason in
  // `error` (no_such_file_or_directory when nothing is there).
  static std::optional<std::string> contentsAtPath(const std::string& path, std::error_code* error = nullptr);

  // The next three are durable: when they answer true, the file and its folder's entry are on
  // the disk, so a power cut right after cannot undo them.

  // Replaces the file with `contents` through a temporary file beside it, "<path>.tmp", so the
  // file holds the old content or the new one, never a part.
  static bool writeContentsAtomically(const std::string& path, std::string_view contents,
                                      std::error_code* error = nullptr);
  // Creates a new file; fails with file_exists when something is at the path.
  static bool createFileAtPath(const std::string& path, std::string_view contents, std::error_code* error = nullptr);
  // Renames within one file system; fails with file_exists when something is at `to`.
  static bool moveItemAtPath(const std::string& from, const std::string& to, std::error_code* error = nullptr);
};

}  // namespace corvanto::foundation
