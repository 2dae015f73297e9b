#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvanto::httpserver {

// A regular file open for reading; folders and other non-files are refused, so a path that
// names a folder answers like a missing file.
class RegularFile {
 public:
  // Never waits and never follows a link in the last component: a FIFO or a device put where a
  // listed file was is refused at once instead of holding a worker, and a link put there cannot
  // lead out of the library.
  static std::optional<RegularFile> open(const std::string& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The length when the file was opened.
  std::uint64_t length() const { return length_; }
  // Fills `buffer` with `count` bytes from `offset`; false on an error or when the file ends
  // first (it shrank since it was opened).
  bool readAt(char* buffer, std::size_t count, std::uint64_t offset) const;
  void close();

 private:
  RegularFile(int fd, std::uint64_t length) : fd_(fd), length_(length) {}

  int fd_ = -1;
  std::uint64_t length_ = 0;
};

// The real path of the entry `name` of `folder` when it is a regular file that really lies in
// that folder: a symbolic link counts only when it leads to a regular file of the same folder.
std::optional<std::string> regularFileInFolder(const std::string& folder, const std::string& name);

}  // namespace corvanto::httpserver
