#pragma once

#include "modules/host/Module.h"

#include <memory>
#include <string>
#include <vector>

namespace corvanto::services {

inline constexpr const char* kKestiApplicationServiceErrorDomain = "com.kesti.corvanto.KestiApplicationService";

// The script's hands on the desktop: quit, minimise the key window, reveal and open files, test
// paths, open links and hand over to a new version. Every asynchronous method runs on the main
// queue, where the application and its windows live.
class KestiApplicationService : public host::Module {
 public:
  KestiApplicationService();

  std::shared_ptr<dispatch::Queue> methodQueue() const override { return methodNnvokedQueue; }
  std::vector<host::Method> methods() override;

  // The running bundle's path as the relauncher gets it: the resource folder's file URL two
  // components up, without the scheme and the last "/"; percent-escapes stay ("My%20App").
  static std::string relaunchBundlePath(const std::string& resourcePath);

 private:
  void closeWindow(const host::Promise& promise);
  void minimizeWindow(const host::Promise& promise);
  void showFileInFinder(const std::string& filePath, const host::Promise& promise);
  void previewFile(const std::string& filePath, const host::Promise& promise);
  void openURL(const std::string& urlStr, const host::Promise& promise);
  void relaunchNewVersion(const std::string& newVersionPath, const host::Promise& promise);

  std::shared_ptr<dispatch::Queue> methodNnvokedQueue;
};

}  // namespace corvanto::services
