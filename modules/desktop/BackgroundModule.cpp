/*
 * Hides the application's visible windows when the script asks, and turns a request to close a
 * window into an event while the script listens. Both work by walking the shared application's
 * current list of windows. Hiding settles its promise before it returns; the close handlers stay
 * on the windows until they are cleared.
 */
#include "BackgroundModule.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/MainQueue.h"

namespace corvanto::desktop {

CORVANTO_EXPORT_MODULE(BackgroundModule);

namespace {

constexpr std::int64_t kNoWindow = -1;
constexpr std::int64_t kNotReachableAgain = -2;

// With no shared application the body is never called, just as for an empty list of windows.
void eachWindow(const std::function<void(appkit::Window&)>& body) {
  if (appkit::Application* application = appkit::Application::shared()) {
    for (appkit::Window* window : application->windows()) body(*window);
  }
}

void hideWindow(const host::Promise& promise) {
  const appkit::Application* application = appkit::Application::shared();
  // Refused before any window is touched, since a window hidden now could not be brought back. A
  // null application passes this test and ends in the kNoWindow rejection, as eachWindow() then
  // visits nothing.
  if (application && !application->isReachableAgain()) {
    promise.reject(host::makeRejection(kBackgroundErrorDomain, kNotReachableAgain,
                                       "nothing could show the window again: there is no session bus"));
    return;
  }
  bool hidden = false;
  eachWindow([&hidden](appkit::Window& window) {
    if (!window.isVisible()) return;
    // The frame is saved before the window leaves the screen; an empty autosave name gives nothing
    // to save it under.
    if (!window.frameAutosaveName().empty()) window.saveFrameUsingName(window.frameAutosaveName());
    window.orderOut(nullptr);
    hidden = true;
  });
  if (hidden) promise.resolve(nullptr);
  else promise.reject(host::makeRejection(kBackgroundErrorDomain, kNoWindow, "no window is shown"));
}

}  // namespace

BackgroundModule::BackgroundModule()
    // The main queue lives as long as the process; the pointer owns nothing.
    : mainQueue_(std::shared_ptr<dispatch::Queue>(), &dispatch::mainQueue()) {}

// The windows must not ask a module that is gone.
BackgroundModule::~BackgroundModule() { stopObserving(); }

std::vector<host::Method> BackgroundModule::methods() {
  return {host::asyncMethod("hideWindow", {{"params", host::ArgumentKind::Object, false}},
                            [](const host::Arguments&, host::Promise promise) { hideWindow(promise); })};
}

void BackgroundModule::startObserving() {
  // The handler goes on the windows listed at this moment and holds a plain pointer to the module.
  eachWindow([this](appkit::Window& window) {
    window.setShouldClose([this] {
      sendEventWithName("CloseRequested");
      return false;
    });
  });
}

void BackgroundModule::stopObserving() {
  eachWindow([](appkit::Window& window) { window.setShouldClose(nullptr); });
}

}  // namespace corvanto::desktop
