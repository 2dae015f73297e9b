#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace corvanto::foundation {

// Reports what changes inside folders, through inotify: each folder alone, not the folders below
// it. Changes come in batches on the watcher's own thread, at most one batch an interval: a
// change after a calm at once, and a copy of hundreds of files as a few batches, not hundreds.
class FolderWatcher {
 public:
  enum class Change {
    Created,
    Modified,
    // The last writer closed the file.
    Written,
    Removed,
    MovedOut,
    MovedIn,
    // A watched folder went (removed, moved or unmounted) and is no longer watched.
    FolderGone,
    // The kernel's queue overflowed: changes were lost, anywhere.
    Overflow,
  };
  struct Event {
    Change change;
    std::string path;
    bool isFolder = false;
  };
  using Handler = std::function<void(std::vector<Event>)>;

  // Absent when the system gives no watcher (too many of them already): `error` says why.
  static std::unique_ptr<FolderWatcher> make(Handler handler, std::chrono::milliseconds interval,
                                             std::error_code* error);
  // Stops the thread; the handler is not called after this returns.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // errc::no_space_on_device when the system's limit of watched folders is reached.
  std::error_code watch(const std::string& folder);
  void unwatch(const std::string& folder);
  bool isWatching(const std::string& folder) const;
  std::vector<std::string> watchedFolders() const;

  // Whether changes made by other computers go unseen in this folder: network file systems tell
  // only of the changes made here.
  static bool isOnNetwork(const std::string& folder);

 private:
  FolderWatcher(int descriptor, int wakeDescriptor, Handler handler, std::chrono::milliseconds interval);
  void run();
  // Reads what the kernel queued; false once the descriptor fails.
  bool readEvents(std::vector<Event>& batch);

  const int descriptor_;
  const int wakeDescriptor_;
  const Handler handler_;
  const std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::map<int, std::string> folderOf_;
  std::map<std::string, int> watchOf_;
  std::thread thread_;
};

}  // namespace corvanto::foundation
