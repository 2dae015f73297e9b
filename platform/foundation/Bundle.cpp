/*
 * Derives paths from two roots. The executable's place gives the bundle and its resources; the
 * environment, or else the user's home, gives the data and config folders. The storage functions
 * build on one another, and only createStorageDirectoryPath() makes anything on disk.
 */
#include "Bundle.h"

#include "FileManager.h"
#include "Path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace corvanto::foundation {

// Goes up two levels and down again: "/opt/app/bin/tool" gives the bundle "/opt/app" and the
// resources "/opt/app/lib/corvanto".
Bundle Bundle::forExecutable(const std::string& executablePath) {
  Bundle bundle;
  const std::string binFolder = stringByDeletingLastPathComponent(executablePath);
  bundle.bundlePath_ = stringByDeletingLastPathComponent(binFolder);
  bundle.resourcePath_ = stringByAppendingPathComponent(
      stringByAppendingPathComponent(bundle.bundlePath_, "lib"), "corvanto");
  return bundle;
}

const Bundle& Bundle::mainBundle() {
  static const Bundle bundle = [] {
    std::error_code error;
    // The kernel's link names the real binary, however the program was started: by a relative
    // path, through PATH or through a symbolic link.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return forExecutable(error ? std::string() : executable.string());
  }();
  return bundle;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type) const {
  // An empty type adds no dot: "icon" and "png" give "icon.png", while "LICENSE" and "" give
  // "LICENSE".
  const std::string file = type.empty() ? name : name + "." + type;
  std::string path = stringByAppendingPathComponent(resourcePath_, file);
  if (!FileManager::fileExistsAtPath(path)) return std::nullopt;
  return path;
}

namespace {

// XDG Base Directory: a variable that is unset, empty or relative is ignored.
std::string xdgDirectory(const char* variable, const char* inHome) {
  const char* value = std::getenv(variable);
  // Testing the first character rejects an empty value as well as a relative one.
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  std::string homePath = home != nullptr && home[0] != '\0' ? home : "";
  if (homePath.empty()) {
    // With HOME unset or empty, the home folder comes from the user's entry in the password
    // database.
    if (const passwd* user = ::getpwuid(::getuid())) homePath = user->pw_dir;
  }
  return stringByAppendingPathComponent(homePath, inHome);
}

}  // namespace

std::string applicationSupportDirectory() { return xdgDirectory("XDG_DATA_HOME", ".local/share"); }

std::string userConfigDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }

// freedesktop.org autostart rules, "Autostart Directories".
std::string autostartDirectory() { return stringByAppendingPathComponent(userConfigDirectory(), "autostart"); }

std::string applicationStorageDirectory() {
  return stringByAppendingPathComponent(applicationSupportDirectory(), kBundleIdentifier);
}

// With XDG_DATA_HOME set to "/data", "logs" gives "/data/", then kBundleIdentifier, then "/logs".
std::string applicationStoragePath(const std::string& relativePath) {
  return stringByAppendingPathComponent(applicationStorageDirectory(), relativePath);
}

std::string createStorageDirectoryPath(const std::string& relativePath) {
  const std::string path = applicationStoragePath(relativePath);
  if (!FileManager::fileExistsAtPath(path)) FileManager::createDirectoryAtPath(path);
  return path;
}

}  // namespace corvanto::foundation
