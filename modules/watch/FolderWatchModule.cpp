/*
 * Keeps a set of folders under watch and turns raw file events into two facts for the script:
 * whether something changed, and which files are still being written. A call from the script
 * compares the wanted folders with the watched ones and adjusts the difference. The watcher then
 * delivers events in batches, which are folded into the set of files being written under a mutex.
 * A batch that alters neither fact sends nothing.
 */
#include "FolderWatchModule.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace corvanto::watch {
namespace {

using foundation::FolderWatcher;
using Change = FolderWatcher::Change;

// Changes are told at most this often: soon enough to feel at once, and a copy of hundreds of
// files is a few dozen events, which the script's one-scan-at-a-time turns into a few rescans.
constexpr std::chrono::milliseconds kTellingInterval{50};

// Browsers and download tools write under these names and rename the file once it is whole.
constexpr std::array<std::string_view, 5> kPartialSuffixes = {".part", ".crdownload", ".download", ".!qb", ".tmp"};

// Looks at the last part of the path in lower case, so "Film.mkv.PART" is ignored, while a file in
// a hidden folder is judged by its own name.
bool isIgnoredName(const std::string& path) {
  const std::string name = foundation::lowercasedASCII(foundation::lastPathComponent(path));
  if (name.starts_with(".")) return true;
  return std::any_of(kPartialSuffixes.begin(), kPartialSuffixes.end(),
                     [&](std::string_view suffix) { return name.ends_with(suffix); });
}

// A link, or a second name of a file, is whole when it appears; a new file is being written.
bool appearsWhole(const std::string& path) {
  struct stat info;
  // lstat looks at the link itself, not at its target. When it fails, the file counts as still
  // being written.
  return ::lstat(path.c_str(), &info) == 0 && (S_ISLNK(info.st_mode) || info.st_nlink > 1);
}

}  // namespace

std::vector<host::Method> FolderWatchModule::methods() {
  return {
      host::asyncMethod("watchFolders", {{"folders", host::ArgumentKind::Array, true}},
                        [this](const host::Arguments& arguments, host::Promise promise) {
                          std::vector<std::string> folders;
                          for (const auto& folder : arguments[0]) {
                            // One bad entry rejects the call before the watcher is touched, so the
                            // folders watched so far stay as they are.
                            if (!folder.is_string()) {
                              promise.reject(host::makeRejection("com.kesti.corvanto.watch", -1,
                                                                 "watchFolders: every folder must be a path"));
                              return;
                            }
                            folders.push_back(foundation::filePathOf(folder.get<std::string>()));
                          }
                          promise.resolve(watchFolders(folders));
                        }),
  };
}

host::Value FolderWatchModule::watchFolders(const std::vector<std::string>& folders) {
  host::Value periodic = host::Value::array();
  const auto note = [&](const std::string& folder, const char* reason, const std::string& message) {
    periodic.push_back({{"path", foundation::scriptPathOf(folder)}, {"reason", reason}, {"message", message}});
  };
  std::error_code error;
  // When making the watcher fails, the pointer stays null and the next call tries again.
  if (!watcher_) {
    watcher_ = FolderWatcher::make([this](std::vector<FolderWatcher::Event> events) { handleChanges(std::move(events)); },
                                   kTellingInterval, &error);
  }
  if (!watcher_) {
    // Out of watchers altogether: the same limit, in other words.
    for (const auto& folder : folders) note(folder, "limit", error.message());
    return {{"added", 0}, {"periodic", std::move(periodic)}};
  }
  // The set drops duplicates, so a folder named twice is watched and counted once.
  const std::set<std::string> wanted(folders.begin(), folders.end());
  for (const auto& folder : watcher_->watchedFolders()) {
    if (wanted.contains(folder)) continue;
    watcher_->unwatch(folder);
    onNetwork_.erase(folder);
  }
  int added = 0;
  for (const auto& folder : wanted) {
    if (!watcher_->isWatching(folder)) {
      error = watcher_->watch(folder);
      if (error == std::errc::no_space_on_device) {
        note(folder, "limit", error.message());
        continue;
      }
      if (error) {
        note(folder, "error", error.message());
        continue;
      }
      ++added;
      // Asked once per watch: a folder stays on its file system while it is watched.
      if (FolderWatcher::isOnNetwork(folder)) onNetwork_.insert(folder);
      else onNetwork_.erase(folder);
    }
    // Stands outside the block above, so a network folder watched since an earlier call is
    // reported again: the answer covers all wanted folders, not just new ones.
    if (onNetwork_.contains(folder)) note(folder, "network", "");
  }
  return {{"added", added}, {"periodic", std::move(periodic)}};
}

bool FolderWatchModule::forgetWritingBelow(const std::string& folder) {
  // The slash keeps "/media/a" from taking files of "/media/ab". Paths with one prefix lie
  // together in the sorted set, so the loop can stop at the first other one. The folder's own
  // entry is left to the caller.
  const std::string prefix = folder + "/";
  const auto before = writing_.size();
  for (auto it = writing_.lower_bound(prefix); it != writing_.end() && it->starts_with(prefix);) it = writing_.erase(it);
  return writing_.size() != before;
}

// A new file copied in over three batches: Created puts it in the set and sends changed false with
// its path; Modified finds it there and sends nothing; Written takes it out and sends changed true
// without it.
void FolderWatchModule::handleChanges(std::vector<FolderWatcher::Event> events) {
  bool changed = false;
  bool writingChanged = false;
  host::Value writing = host::Value::array();
  {
    std::lock_guard lock(mutex_);
    for (const auto& event : events) {
      if (event.change == Change::Overflow) {
        changed = true;
        continue;
      }
      // A watched folder may itself have an ignored name, so its going is told in any case.
      if (event.change != Change::FolderGone && isIgnoredName(event.path)) continue;
      switch (event.change) {
        case Change::Created:
          if (event.isFolder || appearsWhole(event.path)) {
            changed = true;
          } else {
            writingChanged |= writing_.insert(event.path).second;
          }
          break;
        case Change::Modified:
          writingChanged |= writing_.insert(event.path).second;
          break;
        case Change::Written:
        case Change::MovedIn:
          writingChanged |= writing_.erase(event.path) > 0;
          changed = true;
          break;
        case Change::Removed:
        case Change::MovedOut:
        case Change::FolderGone:
          writingChanged |= writing_.erase(event.path) > 0;
          // Unlike `||`, `|=` runs the call even when the flag is already set, so the entries are
          // erased each time.
          if (event.isFolder) writingChanged |= forgetWritingBelow(event.path);
          changed = true;
          break;
        case Change::Overflow:
          break;
      }
    }
    if (!changed && !writingChanged) return;
    // The full list each time, not the difference. It is copied under the lock, and the event goes
    // out once the lock is released, so sending does not hold the mutex.
    for (const auto& path : writing_) writing.push_back(foundation::scriptPathOf(path));
  }
  sendEventWithName("FoldersChanged", {{"changed", changed}, {"writing", std::move(writing)}});
}

CORVANTO_EXPORT_MODULE(FolderWatchModule);

}  // namespace corvanto::watch
