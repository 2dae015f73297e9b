#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace corvanto::foundation {

// An exclusive lock (flock) on a file, held while the object lives. The kernel lets go of it
// when the process ends in any way, kill -9 included; programs the process starts do not hold it.
class FileLock {
 public:
  // Takes the lock without waiting and writes this process's id into the file. Absent when
  // another process holds it (error: resource_unavailable_try_again) or the file cannot be made.
  static std::optional<FileLock> tryLock(const std::string& path, std::error_code* error = nullptr);
  // The process id the holder wrote into the file; absent when there is none to read.
  static std::optional<long> holderOf(const std::string& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
};

}  // namespace corvanto::foundation
