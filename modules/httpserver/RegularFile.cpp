/*
 * Owns a file descriptor for reading and resolves names to regular files within one folder. Each
 * descriptor has a single owner: moving hands it over and leaves -1 behind, which close() takes as
 * nothing to close, so closing twice is harmless.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace corvanto::httpserver {

std::optional<RegularFile> RegularFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  // The check is made on the open descriptor, so it holds for the very file that will be read,
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return RegularFile(fd, static_cast<std::uint64_t>(status.st_size));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), length_(other.length_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    length_ = other.length_;
  }
  return *this;
}

RegularFile::~RegularFile() { close(); }

void RegularFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RegularFile::readAt(char* buffer, std::size_t count, std::uint64_t offset) const {
  while (count > 0) {
    const ssize_t got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // One pread may return less than asked: if 60 of 100 bytes arrive from offset 0, the next
    // round reads 40 from offset 60.
    buffer += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

std::optional<std::string> regularFileInFolder(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  std::error_code error;
  const fs::path realFolder = fs::canonical(folder, error);
  if (error) return std::nullopt;
  // Both sides are resolved, so a folder that is itself reached through a link still matches its
  // own files.
  const fs::path realFile = fs::canonical(fs::path(folder) / name, error);
  if (error || realFile.parent_path() != realFolder || !fs::is_regular_file(realFile, error)) return std::nullopt;
  return realFile.string();
}

}  // namespace corvanto::httpserver
