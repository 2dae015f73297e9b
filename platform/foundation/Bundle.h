#pragma once

#include <optional>
#include <string>

namespace corvanto::foundation {

// The application folder: <bundle>/bin/corvanto, <bundle>/lib/corvanto/ holds the resources.
class Bundle {
 public:
  // The bundle of the running executable.
  static const Bundle& mainBundle();
  // The bundle that holds the executable at this path.
  static Bundle forExecutable(const std::string& executablePath);

  const std::string& bundlePath() const { return bundlePath_; }
  const std::string& resourcePath() const { return resourcePath_; }
  // The resource "name.type" when it exists.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

 private:
  std::string bundlePath_;
  std::string resourcePath_;
};

// The bundle identifier, the application's folder name below the application-support folder.
inline constexpr const char* kBundleIdentifier = "com.kesti.corvanto";

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string applicationSupportDirectory();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string userConfigDirectory();

// <config>/autostart: the desktop entries the session starts at login.
std::string autostartDirectory();

// <application-support>/<bundle id>: the data folder, which one running Corvanto owns.
std::string applicationStorageDirectory();

// <application-support>/<bundle id>/<relativePath>, where the modules keep their files.
std::string applicationStoragePath(const std::string& relativePath);

// The module folder applicationStoragePath names, made (with the folders above it) when missing.
std::string createStorageDirectoryPath(const std::string& relativePath);

}  // namespace corvanto::foundation
