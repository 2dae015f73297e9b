/*
 * Answers questions about files and reads, writes and moves them, reporting an errno value through
 * the optional error_code. Both writers take the same path: writeAll() puts the bytes into a newly
 * opened file, fill() flushes it or removes it, and syncFolderOf() flushes the folder that holds
 * its name. Replacing a file goes through a temporary one and a rename, so a reader finds either
 * the old contents or the new, not a mixture.
 */
#include "FileManager.h"

#include "Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvanto::foundation {

namespace fs = std::filesystem;

namespace {

// Answers false so that a caller can report and return in one statement.
bool fail(std::error_code* error, int number) {
  if (error) *error = std::error_code(number, std::generic_category());
  return false;
}

// Owns one descriptor.
struct Descriptor {
  int fd;
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  // A copy would close the same descriptor twice, the second time perhaps one that has since been
  // reused.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool writeAll(int descriptor, std::string_view text) {
  size_t written = 0;
  // One write may take only part of the text: if 4 of 10 bytes go out, the next call starts at
  // offset 4 with 6 left.
  while (written < text.size()) {
    const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    // A call that makes no progress would repeat forever. It sets no errno either, and fill()
    // reads errno after a failure.
    if (count == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<size_t>(count);
  }
  return true;
}

// Writes and flushes a file just created at `path`; removes it again when that fails.
bool fill(const std::string& path, int descriptor, std::string_view contents, std::error_code* error) {
  if (writeAll(descriptor, contents) && ::fsync(descriptor) == 0) return true;
  // Kept before the unlink, which may overwrite errno.
  const int number = errno;
  ::unlink(path.c_str());
  return fail(error, number);
}

// A rename or a new file is on the disk only once its folder is.
bool syncFolderOf(const std::string& path, std::error_code* error) {
  const std::string folder = stringByDeletingLastPathComponent(path);
  // A bare file name has no folder part, so the current folder is flushed instead.
  Descriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd < 0 || ::fsync(directory.fd) != 0) return fail(error, errno);
  return true;
}

}  // namespace

bool FileManager::fileExistsAtPath(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link whose target is gone counts as missing.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool FileManager::isDirectoryAtPath(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileManager::createDirectoryAtPath(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  // create_directories also answers false when the folder is already there, so success is judged
  // by what exists afterwards.
  return isDirectoryAtPath(path);
}

bool FileManager::removeItemAtPath(const std::string& path) {
  std::error_code error;
  // A path that does not exist counts as removed: remove_all then answers 0 without an error.
  return fs::remove_all(path, error) != static_cast<std::uintmax_t>(-1) && !error;
}

std::optional<std::uint64_t> FileManager::fileSizeAtPath(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::vector<FileManager::Entry>> FileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                                    std::error_code* error) {
  std::error_code opened;
  fs::directory_iterator iterator(path, opened);
  if (opened) {
    if (error) *error = opened;
    return std::nullopt;
  }
  std::vector<Entry> entries;
  // The iterator leaves out "." and ".." and promises no order, so a caller that needs one must
  // sort.
  for (const fs::directory_entry& entry : iterator) {
    // An entry whose type cannot be read is still listed, as something other than a directory.
    std::error_code typeError;
    entries.push_back({entry.path().filename().string(), entry.is_directory(typeError)});
  }
  return entries;
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path, std::error_code* error) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) {
    fail(error, errno);
    return std::nullopt;
  }
  std::string contents;
  char buffer[65536];
  for (;;) {
    // Reads until the end instead of trusting the reported size, which is 0 for files such as
    // those in /proc.
    const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      fail(error, errno);
      return std::nullopt;
    }
    // An empty file gives an empty string, which is distinct from the absent value of a failure.
    if (count == 0) return contents;
    contents.append(buffer, static_cast<size_t>(count));
  }
}

bool FileManager::writeContentsAtomically(const std::string& path, std::string_view contents, std::error_code* error) {
  // The temporary file sits beside the target because a rename cannot cross file systems.
  const std::string temporary = path + ".tmp";
  {
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.fd < 0) return fail(error, errno);
    // The flush in fill() comes before the rename, so that after a crash the final name does not
    // lead to contents that never reached the disk.
    if (!fill(temporary, file.fd, contents, error)) return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    return fail(error, number);
  }
  // A failure here comes after the rename: the new contents are already in place, but may not
  // outlast a crash.
  return syncFolderOf(path, error);
}

bool FileManager::createFileAtPath(const std::string& path, std::string_view contents, std::error_code* error) {
  {
    // O_EXCL refuses an existing path with EEXIST. It also means that when fill() removes the file
    // after a failure, it removes only the one made here.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.fd < 0) return fail(error, errno);
    if (!fill(path, file.fd, contents, error)) return false;
  }
  return syncFolderOf(path, error);
}

bool FileManager::moveItemAtPath(const std::string& from, const std::string& to, std::error_code* error) {
  // The check for an existing target and the rename are one step in the kernel; testing first
  // would let another process create the target in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // Some file systems cannot rename without replacing; a hard link cannot replace either.
    if (errno != EINVAL || ::link(from.c_str(), to.c_str()) != 0 || ::unlink(from.c_str()) != 0) {
      // errno belongs to the last call made: renameat2 itself unless it gave EINVAL, otherwise the
      // link or unlink that failed.
      return fail(error, errno);
    }
  }
  return syncFolderOf(to, error);
}

}  // namespace corvanto::foundation
