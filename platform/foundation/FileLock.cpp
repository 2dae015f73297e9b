/*
 * Ties a flock to an object's life: tryLock() opens and locks the file, a move hands the
 * descriptor on, and the destructor's close lets go of the lock. holderOf() takes no lock and only
 * reads the recorded text, so the id may be left over from a process that has ended.
 */
#include "FileLock.h"

#include "FileManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace corvanto::foundation {

std::optional<FileLock> FileLock::tryLock(const std::string& path, std::error_code* error) {
  // No O_TRUNC here: a refused attempt must leave the holder's id readable. O_CLOEXEC matters
  // because a flock lasts as long as any copy of the descriptor is open.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  int number = errno;
  if (descriptor >= 0) {
    int locked;
    while ((locked = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (locked == 0) {
      FileLock lock(descriptor);
      // Only a help for the message of the one refused: the lock itself is what counts.
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(descriptor, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(descriptor, pid.data(), pid.size(), 0);
      }
      return lock;
    }
    // Saved before the close, which may change errno.
    number = errno;
    ::close(descriptor);
  }
  if (error) *error = std::error_code(number, std::generic_category());
  return std::nullopt;
}

std::optional<long> FileLock::holderOf(const std::string& path) {
  const auto text = FileManager::contentsAtPath(path);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const long pid = std::strtol(text->c_str(), &end, 10);
  // Takes "1234\n" or "1234"; zero, negative numbers and trailing text such as "12x" count as no
  // id.
  if (pid <= 0 || (*end != '\n' && *end != '\0')) return std::nullopt;
  return pid;
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
FileLock::FileLock(FileLock&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

FileLock::~FileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace corvanto::foundation
