/*
 * Carries out the script's desktop requests and answers each through its promise, or directly for
 * existFile. methods() wraps the private member functions in lambdas that unpack the arguments,
 * turning script paths into file paths where needed. Each body checks its preconditions first and
 * rejects with a numbered failure, except openURL, which answers false. Revealing, previewing and
 * opening links settle later, in the workspace's callback, while quitting and relaunching resolve
 * before they act.
 */
#include "KestiApplicationService.h"

#include "modules/host/ModuleRegistry.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/Workspace.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"
#include "platform/foundation/Task.h"
#include "platform/foundation/Url.h"

#include <unistd.h>

#include <cstring>

namespace corvanto::services {

CORVANTO_EXPORT_MODULE(KestiApplicationService);

namespace {

// The codes and messages the script matches on. The messages are the script's own texts,
// kept word for word as it knows them, grammar included.
enum Code : std::int64_t {
  kNoKeyWindow = -10,
  kCannotMinimize = -11,
  kFileNotExist = -30,
  kShowInFileManagerFailed = -31,
  kPreviewFailed = -32,
  kNewVersionNotExist = -33,
};

// The two window codes ignore the path; the other four put it into their message.
host::Rejection failure(Code code, const std::string& path = "") {
  std::string message;
  switch (code) {
    case kNoKeyWindow: message = "Current has no key window"; break;
    case kCannotMinimize: message = "unable minimize the key window"; break;
    case kFileNotExist: message = "File not exist at path: " + path; break;
    case kShowInFileManagerFailed: message = "show file: " + path + " in Finder failed"; break;
    case kPreviewFailed: message = "preview file: " + path + " failed"; break;
    case kNewVersionNotExist:
      message = "Relaunch newVersion Failed, newVersionAppFilePath: " + path + " not exist";
      break;
  }
  return host::makeRejection(kKestiApplicationServiceErrorDomain, code, std::move(message));
}

// The shared application's key window; none headless or while another application has the
// keyboard.
appkit::Window* keyWindow() {
  appkit::Application* application = appkit::Application::shared();
  return application != nullptr ? application->keyWindow() : nullptr;
}

// One URL path step up: "file:///a/b/c/" -> "file:///a/b/".
std::string deletingLastURLPathComponent(std::string url) {
  while (url.ends_with('/') && !url.ends_with("://")) url.pop_back();
  url.erase(url.rfind('/') + 1);
  return url;
}

void eraseAll(std::string& text, const std::string& part) {
  // The search resumes at the same index because the erased part's successor has moved there. The
  // part must not be empty: it would be found forever.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

KestiApplicationService::KestiApplicationService()
    // The main queue lives as long as the process; the pointer owns nothing.
    : methodNnvokedQueue(std::shared_ptr<dispatch::Queue>(), &dispatch::mainQueue()) {}

std::vector<host::Method> KestiApplicationService::methods() {
  using host::ArgumentKind;
  // Adapts a member function taking one string, which it passes on exactly as the script gave it.
  // The lambdas keep this, so the module must outlive the methods it returned.
  const auto withPath = [this](void (KestiApplicationService::*body)(const std::string&, const host::Promise&)) {
    return [this, body](const host::Arguments& arguments, host::Promise promise) {
      (this->*body)(arguments[0].get<std::string>(), promise);
    };
  };
  // A file the script names by its script path (a path that is not UTF-8 comes as a file URL).
  const auto withFilePath = [this](void (KestiApplicationService::*body)(const std::string&, const host::Promise&)) {
    return [this, body](const host::Arguments& arguments, host::Promise promise) {
      (this->*body)(foundation::filePathOf(arguments[0].get<std::string>()), promise);
    };
  };
  // For bodies that need no input; the optional "params" object is accepted but not read.
  const auto withoutArguments = [this](void (KestiApplicationService::*body)(const host::Promise&)) {
    return [this, body](const host::Arguments&, host::Promise promise) { (this->*body)(promise); };
  };
  return {
      host::asyncMethod("closeWindow", {{"params", ArgumentKind::Object, false}},
                        withoutArguments(&KestiApplicationService::closeWindow)),
      host::asyncMethod("minimizeWindow", {{"params", ArgumentKind::Object, false}},
                        withoutArguments(&KestiApplicationService::minimizeWindow)),
      host::asyncMethod("showFileInFinder", {{"filePath", ArgumentKind::String, true}},
                        withFilePath(&KestiApplicationService::showFileInFinder)),
      host::asyncMethod("previewFile", {{"filePath", ArgumentKind::String, true}},
                        withFilePath(&KestiApplicationService::previewFile)),
      host::syncMethod("existFile", {{"filePath", ArgumentKind::String, true}},
                       [](const host::Arguments& arguments) -> host::Value {
                         // A synchronous method has no promise: the boolean is itself the answer,
                         // and a missing file is false, not a failure.
                         return foundation::FileManager::fileExistsAtPath(foundation::filePathOf(arguments[0].get<std::string>()));
                       }),
      host::asyncMethod("relaunchNewVersion", {{"newVersionPath", ArgumentKind::String, true}},
                        withPath(&KestiApplicationService::relaunchNewVersion)),
      host::asyncMethod("openURL", {{"urlStr", ArgumentKind::String, true}},
                        withPath(&KestiApplicationService::openURL)),
  };
}

void KestiApplicationService::closeWindow(const host::Promise& promise) {
  if (keyWindow() == nullptr) {
    promise.reject(failure(kNoKeyWindow));
    return;
  }
  // The whole application quits, not only the window, at once: the main loop ends before the
  // resolution reaches the script, which does not run again.
  promise.resolve(nullptr);
  // A key window was found above, and keyWindow() finds one only through a shared application, so
  // the pointer is not null here.
  appkit::Application::shared()->terminate(this);
}

void KestiApplicationService::minimizeWindow(const host::Promise& promise) {
  appkit::Window* window = keyWindow();
  if (window == nullptr) {
    promise.reject(failure(kNoKeyWindow));
    return;
  }
  // Asked beforehand so that the script gets kCannotMinimize rather than a success for a window
  // that cannot be minimised.
  if (!window->isMiniaturizable()) {
    promise.reject(failure(kCannotMinimize));
    return;
  }
  window->miniaturize(nullptr);
  promise.resolve(nullptr);
}

void KestiApplicationService::showFileInFinder(const std::string& filePath, const host::Promise& promise) {
  // Tells a missing file (-30) apart from a file manager that could not show it (-31).
  if (!foundation::FileManager::fileExistsAtPath(filePath)) {
    promise.reject(failure(kFileNotExist, filePath));
    return;
  }
  // The file is selected within its parent folder. The callback holds copies of the promise and
  // the path, because the references given to this method may be gone by the time it runs.
  appkit::Workspace::selectFile(filePath, foundation::stringByDeletingLastPathComponent(filePath),
                                [promise, filePath](bool shown) {
                                  if (shown) {
                                    promise.resolve(nullptr);
                                  } else {
                                    promise.reject(failure(kShowInFileManagerFailed, filePath));
                                  }
                                });
}

void KestiApplicationService::previewFile(const std::string& filePath, const host::Promise& promise) {
  if (!foundation::FileManager::fileExistsAtPath(filePath)) {
    promise.reject(failure(kFileNotExist, filePath));
    return;
  }
  // As in showFileInFinder, the promise settles only in the callback, which therefore owns its
  // copies.
  appkit::Workspace::openFile(filePath, [promise, filePath](bool opened) {
    if (opened) {
      promise.resolve(nullptr);
    } else {
      promise.reject(failure(kPreviewFailed, filePath));
    }
  });
}

void KestiApplicationService::openURL(const std::string& urlStr, const host::Promise& promise) {
  // An empty or unparsable address resolves with false, the same answer as a link that could not
  // be opened, so the script has one boolean to test and no rejection to handle.
  if (urlStr.empty() || !foundation::Url::urlWithString(urlStr)) {
    promise.resolve(false);
    return;
  }
  appkit::Workspace::openURL(urlStr, [promise](bool opened) { promise.resolve(opened); });
}

std::string KestiApplicationService::relaunchBundlePath(const std::string& resourcePath) {
  std::string url = foundation::fileURLString(resourcePath, true);
  url = deletingLastURLPathComponent(deletingLastURLPathComponent(url));
  if (url.starts_with("file://")) eraseAll(url, "file://");
  if (url.ends_with('/')) url.pop_back();
  return url;
}

void KestiApplicationService::relaunchNewVersion(const std::string& newVersionPath, const host::Promise& promise) {
  // This path comes through withPath, so it is tested and handed on as the script wrote it,
  // without the conversion the other file methods get.
  if (!foundation::FileManager::fileExistsAtPath(newVersionPath)) {
    promise.reject(failure(kNewVersionNotExist, newVersionPath));
    return;
  }
  const auto& bundle = foundation::Bundle::mainBundle();
  // The relauncher takes these by position: this process's id, the new version's path, the running
  // bundle's path.
  const std::vector<std::string> arguments = {std::to_string(::getpid()), newVersionPath,
                                              relaunchBundlePath(bundle.resourcePath())};
  // The promise settles before the relauncher starts; whether it starts is only logged.
  promise.resolve(true);
  const auto relauncher = bundle.pathForResource("relauncher", "");
  if (!relauncher) {
    foundation::systemLog("relaunch: no relauncher in " + bundle.resourcePath());
    return;
  }
  // An error comes back only when the start failed; its code is read as an errno value for the log
  // text. The script has already been told true.
  if (const auto error = foundation::launchDetachedTask(*relauncher, arguments)) {
    foundation::systemLog("relaunch: cannot start " + *relauncher + ": " + std::strerror(static_cast<int>(error->code)));
  }
}

}  // namespace corvanto::services
