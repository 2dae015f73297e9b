/*
 * Answers a script's requests about files by turning each script path into a file path, asking the
 * operating system and settling the promise with the outcome. Listing, stat and the existence test
 * share statValue, so they agree on what counts as an item, while removal goes through dataFileAt,
 * which decides what may be unlinked. The module keeps no state between calls, so its methods need
 * no particular order.
 */
#include "FileSystemModule.h"

#include "modules/host/ModuleRegistry.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace corvanto::system {

using host::ArgumentKind;
using host::Arguments;
using host::asyncMethod;
using host::Method;
using host::Promise;
using host::Value;

namespace {

// stat rejects with this code whatever the cause, listFolder only for a folder that does not
// exist.
constexpr std::int64_t kNoSuchItem = -1;
constexpr std::int64_t kCannotList = -2;
constexpr std::int64_t kCannotRemove = -3;

// A symbolic link is followed, so a linked folder of videos counts as a folder. The file id
// (device and inode) tells the walker when a link, or a hard link, leads to an item it has
// seen; a link also tells where it leads, so a video can be recorded by its real path.
std::optional<Value> statValue(const std::string& path) {
  struct stat info;
  // info describes the target of a link, so a dangling link fails here and gives nothing even
  // though the entry itself exists.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  struct stat entry;
  const bool isLink = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
  // Milliseconds since the epoch, with the nanoseconds cut to whole milliseconds: 1000 s and
  // 123456789 ns give 1000123.
  const double modified = static_cast<double>(info.st_mtim.tv_sec) * 1000.0 +
                          static_cast<double>(info.st_mtim.tv_nsec / 1000000);
  // The file id is text, as a double could not hold every 64-bit inode exactly; device 2049 and
  // inode 131 give "2049:131".
  Value value{{"path", foundation::scriptPathOf(path)},
              {"isDirectory", S_ISDIR(info.st_mode)},
              {"isFile", S_ISREG(info.st_mode)},
              {"isLink", isLink},
              {"size", static_cast<std::uint64_t>(info.st_size)},
              {"modified", modified},
              {"fileId", std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)}};
  if (isLink) {
    char real[PATH_MAX];
    // realPath is left out when the link cannot be resolved, so a caller must not count on it
    // whenever isLink is true.
    if (::realpath(path.c_str(), real)) value["realPath"] = foundation::scriptPathOf(real);
  }
  return value;
}

// A file the application wrote below its own data folder, and nothing else: the script cleans
// up after itself there but can never remove a user's file.
std::optional<std::string> dataFileAt(const std::string& path) {
  char realFolder[PATH_MAX];
  char dataFolder[PATH_MAX];
  // Only the folder is resolved, not the last component: resolving the whole path would replace a
  // final link by its target, and the lstat below could no longer refuse it.
  const std::string folder = foundation::stringByDeletingLastPathComponent(path);
  const std::string name = foundation::lastPathComponent(path);
  if (name.empty() || name == "." || name == ".." || !::realpath(folder.c_str(), realFolder) ||
      !::realpath(foundation::applicationStoragePath("").c_str(), dataFolder)) {
    return std::nullopt;
  }
  // The slash stops a sibling from matching: with /data/app as the data folder, /data/app/cache
  // passes and /data/app-old does not. A file directly in the data folder is refused too, as its
  // resolved folder has no trailing slash.
  const std::string inside = std::string(dataFolder) + "/";
  if (!std::string(realFolder).starts_with(inside)) return std::nullopt;
  struct stat info;
  // lstat judges the entry itself, so links, folders and sockets are all refused.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return foundation::stringByAppendingPathComponent(realFolder, name);
}

std::string homeFolder() {
  const char* home = g_get_home_dir();
  return home ? home : "/";
}

}  // namespace

std::optional<Value> FileSystemModule::constantsToExport() {
  // xdg-user-dirs switches a folder off by pointing it at the home folder, so a value equal to
  // home counts as unset: /home/a then gives /home/a/Videos.
  const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
  const std::string home = homeFolder();
  // Without an XDG setting GLib answers nothing; ~/Videos is what desktops create.
  const std::string videosFolder =
      videos && home != videos ? std::string(videos) : foundation::stringByAppendingPathComponent(home, "Videos");
  return Value{{"homeFolder", home}, {"videosFolder", videosFolder}};
}

std::vector<Method> FileSystemModule::methods() {
  return {
      asyncMethod("listFolder", {{"path", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    const auto folder = foundation::filePathOf(arguments[0].get<std::string>());
                    std::error_code error;
                    const auto contents = foundation::FileManager::contentsOfDirectoryAtPath(folder, &error);
                    if (!contents) {
                      const bool missing = error == std::errc::no_such_file_or_directory;
                      promise.reject(host::makeRejection(kFileSystemErrorDomain, missing ? kNoSuchItem : kCannotList,
                                                         "cannot list " + foundation::displayName(folder) + ": " +
                                                             error.message()));
                      return;
                    }
                    Value entries = Value::array();
                    for (const auto& entry : *contents) {
                      // The path is built from the name as listed, as stat must find the item by
                      // it; displayName shapes only the name field.
                      const std::string& name = entry.name;
                      const std::string path = foundation::stringByAppendingPathComponent(folder, name);
                      // A dangling link or an item removed meanwhile has no attributes: left out.
                      auto value = statValue(path);
                      if (!value) continue;
                      (*value)["name"] = foundation::displayName(name);
                      entries.push_back(std::move(*value));
                    }
                    promise.resolve(std::move(entries));
                  }),
      asyncMethod("stat", {{"path", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    const auto path = foundation::filePathOf(arguments[0].get<std::string>());
                    if (auto value = statValue(path)) {
                      promise.resolve(std::move(*value));
                    } else {
                      promise.reject(host::makeRejection(kFileSystemErrorDomain, kNoSuchItem,
                                                         "cannot stat " + foundation::displayName(path) + ": " +
                                                             std::strerror(errno)));
                    }
                  }),
      asyncMethod("removeDataFile", {{"path", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    const auto path = foundation::filePathOf(arguments[0].get<std::string>());
                    const auto file = dataFileAt(path);
                    // unlink gets the path dataFileAt built, not the one the script gave; when
                    // dataFileAt refuses, nothing is unlinked.
                    if (!file || ::unlink(file->c_str()) != 0) {
                      promise.reject(host::makeRejection(kFileSystemErrorDomain, kCannotRemove,
                                                         "cannot remove " + foundation::displayName(path) +
                                                             (file ? std::string(": ") + std::strerror(errno)
                                                                   : ": not a file of Corvanto's data folder")));
                      return;
                    }
                    promise.resolve(Value());
                  }),
      asyncMethod("exists", {{"path", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    // A failed stat answers false rather than rejecting, so a dangling link, or an
                    // item below a folder without search permission, counts as absent.
                    promise.resolve(statValue(foundation::filePathOf(arguments[0].get<std::string>())).has_value());
                  }),
  };
}

CORVANTO_EXPORT_MODULE(FileSystemModule);

}  // namespace corvanto::system
