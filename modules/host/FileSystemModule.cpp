#include "FileSystemModule.h"

#include "ModuleRegistry.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace corvanto::host {
namespace {

constexpr std::int64_t kNoSuchItem = -1;
constexpr std::int64_t kCannotList = -2;

// A symbolic link is followed, so a linked folder of videos counts as a folder. The file id
// (device and inode) tells the walker when a link leads back to a folder it has seen.
std::optional<Value> statValue(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const double modified = static_cast<double>(info.st_mtim.tv_sec) * 1000.0 +
                          static_cast<double>(info.st_mtim.tv_nsec / 1000000);
  return Value{{"path", path},
               {"isDirectory", S_ISDIR(info.st_mode)},
               {"isFile", S_ISREG(info.st_mode)},
               {"size", static_cast<std::uint64_t>(info.st_size)},
               {"modified", modified},
               {"fileId", std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)}};
}

std::string homeFolder() {
  const char* home = g_get_home_dir();
  return home ? home : "/";
}

}  // namespace

std::optional<Value> FileSystemModule::constantsToExport() {
  // The string belongs to GLib and must not be freed. A videos folder equal to the home folder is
  // treated as unset, or the whole home folder would be offered as the place for videos.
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
                    const auto folder = arguments[0].get<std::string>();
                    std::error_code error;
                    const auto contents = foundation::FileManager::contentsOfDirectoryAtPath(folder, &error);
                    if (!contents) {
                      const bool missing = error == std::errc::no_such_file_or_directory;
                      promise.reject(host::makeRejection(kFileSystemErrorDomain, missing ? kNoSuchItem : kCannotList,
                                                         "cannot list " + folder + ": " + error.message()));
                      return;
                    }
                    Value entries = Value::array();
                    for (const auto& entry : *contents) {
                      const std::string& name = entry.name;
                      const std::string path = foundation::stringByAppendingPathComponent(folder, name);
                      // A dangling link or an item removed meanwhile has no attributes: left out.
                      auto value = statValue(path);
                      if (!value) continue;
                      (*value)["name"] = name;
                      entries.push_back(std::move(*value));
                    }
                    promise.resolve(std::move(entries));
                  }),
      asyncMethod("stat", {{"path", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    const auto path = arguments[0].get<std::string>();
                    if (auto value = statValue(path)) {
                      promise.resolve(std::move(*value));
                    } else {
                      promise.reject(host::makeRejection(kFileSystemErrorDomain, kNoSuchItem,
                                                               "cannot stat " + path + ": " + std::strerror(errno)));
                    }
                  }),
      asyncMethod("exists", {{"path", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    promise.resolve(statValue(arguments[0].get<std::string>()).has_value());
                  }),
  };
}

CORVANTO_EXPORT_MODULE(FileSystemModule);

}  // namespace corvanto::host
