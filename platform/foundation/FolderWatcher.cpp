/*
 * Turns inotify events for a set of folders into batches handed to a handler on a private thread.
 * make opens the inotify descriptor and an eventfd, and the constructor starts run, which polls
 * both: readEvents translates the queued records, and run decides when the batch is due. watch,
 * unwatch and readEvents share two maps that mirror each other, folder to watch and watch to
 * folder, under mutex_. The handler runs without mutex_ held, so it may call watch or unwatch, but
 * it must not destroy the watcher, whose destructor joins the very thread the handler runs on.
 */
#include "FolderWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace corvanto::foundation {
namespace {

// IN_ONLYDIR makes the kernel refuse a path that is not a folder, and IN_EXCL_UNLINK silences
// files that were unlinked from the folder but are still open.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Network file systems, and FUSE ones other than those on a local disk ("fuseblk"), which are
// mostly remote shares (sshfs, rclone, the desktop's own mounts of SMB shares).
bool isNetworkFileSystem(const std::string& type) {
  static const std::set<std::string> network = {"nfs",  "nfs4",  "cifs", "smb3",  "smbfs",     "ceph",
                                                "afs",  "9p",    "coda", "lustre", "glusterfs", "davfs",
                                                "ncpfs", "orangefs", "gfs2", "ocfs2"};
  // The dot matters: "fuse.sshfs" matches the prefix, "fuseblk" does not.
  return network.contains(type) || type.starts_with("fuse.");
}

// Mount points in /proc/self/mountinfo write a space, tab, newline or backslash as \ooo.
std::string unescapedMountPath(const std::string& text) {
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Three characters must follow the backslash: "My\040Disk" gives the digits 040, octal for 32,
    // and so "My Disk". A shorter or non-octal tail is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        path += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    path += text[i];
  }
  return path;
}

bool isInside(const std::string& path, const std::string& mountPoint) {
  // The root needs its own case: the test below would look for a slash at index 1, where "/home"
  // has an "h".
  if (mountPoint == "/") return true;
  // The slash after the prefix keeps "/mnt/database" from counting as inside "/mnt/data".
  return path == mountPoint || (path.starts_with(mountPoint) && path[mountPoint.size()] == '/');
}

}  // namespace

std::unique_ptr<FolderWatcher> FolderWatcher::make(Handler handler, std::chrono::milliseconds interval,
                                                   std::error_code* error) {
  // Non-blocking, so that readEvents can drain the queue until EAGAIN instead of hanging in read,
  // out of reach of the wake descriptor.
  const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor < 0) {
    if (error) *error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    if (error) *error = std::error_code(errno, std::generic_category());
    ::close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(descriptor, wake, std::move(handler), interval));
}

FolderWatcher::FolderWatcher(int descriptor, int wakeDescriptor, Handler handler, std::chrono::milliseconds interval)
    : descriptor_(descriptor), wakeDescriptor_(wakeDescriptor), handler_(std::move(handler)), interval_(interval) {
  // Started in the body, once the members that run uses are built.
  thread_ = std::thread([this] { run(); });
}

FolderWatcher::~FolderWatcher() {
  const std::uint64_t one = 1;
  // Makes the eventfd readable, which ends even an endless poll. An interrupted write is repeated,
  // because without the wake-up the join could wait for ever.
  while (::write(wakeDescriptor_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  // Joined before the descriptors close, so the thread cannot poll or read a number that is closed
  // or already reused. A handler call in progress finishes first.
  thread_.join();
  ::close(descriptor_);
  ::close(wakeDescriptor_);
}

std::error_code FolderWatcher::watch(const std::string& folder) {
  std::lock_guard lock(mutex_);
  if (watchOf_.contains(folder)) return {};
  const int watch = ::inotify_add_watch(descriptor_, folder.c_str(), kFolderMask);
  if (watch < 0) return std::error_code(errno, std::generic_category());
  // The kernel answers the same watch for one folder reached by two paths (a link, or a folder
  // moved since): the newer path names it.
  if (const auto known = folderOf_.find(watch); known != folderOf_.end()) watchOf_.erase(known->second);
  folderOf_[watch] = folder;
  watchOf_[folder] = watch;
  return {};
}

void FolderWatcher::unwatch(const std::string& folder) {
  std::lock_guard lock(mutex_);
  const auto found = watchOf_.find(folder);
  if (found == watchOf_.end()) return;
  ::inotify_rm_watch(descriptor_, found->second);
  // Records still queued for this watch, the IN_IGNORED caused by its removal included, now find
  // no folder and are dropped by readEvents.
  folderOf_.erase(found->second);
  watchOf_.erase(found);
}

bool FolderWatcher::isWatching(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  return watchOf_.contains(folder);
}

std::vector<std::string> FolderWatcher::watchedFolders() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> folders;
  for (const auto& [folder, watch] : watchOf_) folders.push_back(folder);
  return folders;
}

bool FolderWatcher::isOnNetwork(const std::string& folder) {
  char real[PATH_MAX];
  // Links are resolved first, because the mount points are matched as text. A folder that cannot
  // be resolved counts as local.
  if (!::realpath(folder.c_str(), real)) return false;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  std::string bestPoint;
  std::string bestType;
  while (std::getline(mounts, line)) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    // The number of optional fields varies, so the type is found behind the separator and not by
    // counting.
    const auto separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream tail(line.substr(separator + 3));
    std::string type;
    tail >> type;
    point = unescapedMountPath(point);
    // Later lines are mounted over earlier ones at the same point.
    if (isInside(real, point) && point.size() >= bestPoint.size()) {
      // The longest mount point around the folder wins: for "/mnt/nas/films", "/mnt/nas" beats
      // "/".
      bestPoint = point;
      bestType = type;
    }
  }
  return isNetworkFileSystem(bestType);
}

void FolderWatcher::run() {
  using Clock = std::chrono::steady_clock;
  std::vector<Event> batch;
  // One interval in the past, so the first change is due at once.
  Clock::time_point sent = Clock::now() - interval_;
  for (;;) {
    int timeout = -1;
    if (!batch.empty()) {
      // With changes pending, sleeps only until they are due. Rounding up avoids waking early and
      // spinning on zero timeouts: 299.7 ms left becomes 300.
      timeout = static_cast<int>(std::max<std::int64_t>(
          0, std::chrono::ceil<std::chrono::milliseconds>(sent + interval_ - Clock::now()).count()));
    }
    std::array<pollfd, 2> descriptors{{{descriptor_, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}}};
    const int ready = ::poll(descriptors.data(), descriptors.size(), timeout);
    if (ready < 0 && errno != EINTR) return;
    // Stopping drops a pending batch, so the handler gets no last call.
    if (descriptors[1].revents != 0) return;
    if (descriptors[0].revents != 0 && !readEvents(batch)) return;
    // Changes that come too early stay in the batch, which grows until the interval has passed.
    if (batch.empty() || Clock::now() < sent + interval_) continue;
    // Taken before the handler runs, so the interval counts from the start of one call to the
    // start of the next.
    sent = Clock::now();
    handler_(std::exchange(batch, {}));
  }
}

bool FolderWatcher::readEvents(std::vector<Event>& batch) {
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t length = ::read(descriptor_, buffer.data(), buffer.size());
    // EAGAIN means the queue is drained. After EINTR whatever is left keeps the descriptor
    // readable, and the next poll returns for it.
    if (length < 0) return errno == EAGAIN || errno == EINTR;
    if (length == 0) return false;
    // Locked for one buffer at a time, never while the handler runs.
    std::lock_guard lock(mutex_);
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      // len covers the name with its padding. Advancing here lets each continue below move on to
      // the next record.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Tested before the lookup, since an overflow record belongs to no watch.
      if (event->mask & IN_Q_OVERFLOW) {
        batch.push_back({Change::Overflow, "", false});
        continue;
      }
      const auto folder = folderOf_.find(event->wd);
      if (folder == folderOf_.end()) continue;
      // A folder that went is forgotten here: were it moved, its watch would report under the
      // old path, and the kernel would hand the same watch to whoever watches the new one.
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        batch.push_back({Change::FolderGone, folder->second, true});
        // IN_IGNORED says the kernel has already dropped the watch. A deleted folder sends
        // IN_DELETE_SELF and then IN_IGNORED: the first erases the entry, so the second finds none
        // and FolderGone is reported once.
        if (!(event->mask & IN_IGNORED)) ::inotify_rm_watch(descriptor_, event->wd);
        watchOf_.erase(folder->second);
        folderOf_.erase(folder);
        continue;
      }
      // Without a name the event concerns the watched folder itself, not an item in it.
      if (event->len == 0) continue;
      const std::string path = folder->second + "/" + event->name;
      const bool isFolder = (event->mask & IN_ISDIR) != 0;
      if (event->mask & IN_CREATE) batch.push_back({Change::Created, path, isFolder});
      if (event->mask & IN_MODIFY) batch.push_back({Change::Modified, path, isFolder});
      if (event->mask & IN_CLOSE_WRITE) batch.push_back({Change::Written, path, isFolder});
      if (event->mask & IN_DELETE) batch.push_back({Change::Removed, path, isFolder});
      if (event->mask & IN_MOVED_FROM) batch.push_back({Change::MovedOut, path, isFolder});
      if (event->mask & IN_MOVED_TO) batch.push_back({Change::MovedIn, path, isFolder});
    }
  }
}

}  // namespace corvanto::foundation
