#pragma once

#include "modules/host/EventEmitter.h"
#include "platform/foundation/FolderWatcher.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace corvanto::watch {

// Watches the folders the script names and tells it, in coalesced "FoldersChanged" events, when
// what they hold changed and which files are still being written: a file counts once its writer
// is done, or once it is moved in. Hidden files and partial downloads are ignored until renamed.
class FolderWatchModule final : public host::EventEmitter {
 public:
  std::string moduleName() const override { return "FolderWatch"; }
  std::vector<std::string> supportedEvents() const override { return {"FoldersChanged"}; }
  std::vector<host::Method> methods() override;

  // Watches exactly these folders from now on. Answers how many of them are newly watched, and
  // those whose changes may go unseen, with why: "limit" (the system's limit of watched folders),
  // "network" (a network folder, where changes made elsewhere are not told) or "error".
  host::Value watchFolders(const std::vector<std::string>& folders);

 private:
  void handleChanges(std::vector<foundation::FolderWatcher::Event> events);
  // With mutex_ held; whether there was any.
  bool forgetWritingBelow(const std::string& folder);

  std::mutex mutex_;
  std::set<std::string> writing_;
  // The watched folders on a network file system; on the method queue only.
  std::set<std::string> onNetwork_;
  // Made at the first call; the last member, so its thread stops before the rest goes.
  std::unique_ptr<foundation::FolderWatcher> watcher_;
};

}  // namespace corvanto::watch
