/*
 * Locks one file in the storage folder and, on failure, words the refusal by its cause: another
 * process holds the lock, or it could not be taken at all.
 */
#include "DataFolderLock.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

namespace corvanto::app {

std::optional<foundation::FileLock> lockDataFolder(std::string& refusal) {
  const std::string folder = foundation::applicationStorageDirectory();
  const std::string path = foundation::stringByAppendingPathComponent(folder, "corvanto.lock");
  // The folder has to exist before a lock file can be made in it.
  foundation::FileManager::createDirectoryAtPath(folder);
  std::error_code error;
  auto lock = foundation::FileLock::tryLock(path, &error);
  if (lock) return lock;
  if (error == std::errc::resource_unavailable_try_again) {
    // The holder may be unknown; the sentence then leaves out the process number.
    const auto holder = foundation::FileLock::holderOf(path);
    refusal = "Corvanto is already running" + (holder ? " (process " + std::to_string(*holder) + ")" : std::string()) +
              " with the data folder " + folder + "; only one can use it at a time";
  } else {
    refusal = "cannot lock the data folder " + folder + " (" + path + ": " + error.message() + ")";
  }
  return std::nullopt;
}

}  // namespace corvanto::app
