/*
 * A module that lets a script open extra windows with a chosen style mask and reports its own
 * teardown. Each window that opens is moved into a list the module owns, so it stays open after
 * the call returns. The list is emptied when the module is destroyed, before the line that tests
 * look for is printed.
 */
#include "modules/host/ModuleRegistry.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/MainQueue.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace corvanto::host {

// Test-only: opens further windows of the application with the style mask the script names,
// and says so on standard output when the host tears it down.
class WindowProbe final : public Module {
 public:
  ~WindowProbe() override {
    windows_.clear();
    std::fputs("WindowProbe torn down\n", stdout);
    // Standard output is buffered when it goes to a pipe, so the line is pushed out at once
    // instead of depending on how the process ends.
    std::fflush(stdout);
  }

  std::shared_ptr<dispatch::Queue> methodQueue() const override {
    // The empty owner makes this a shared_ptr that deletes nothing: the main queue is not the
    // module's to free. Windows have to be handled on that queue's thread.
    return std::shared_ptr<dispatch::Queue>(std::shared_ptr<void>(), &dispatch::mainQueue());
  }

  std::vector<Method> methods() override {
    return {asyncMethod("openWindow", {{"styleMask", ArgumentKind::Number, true}},
                        [this](const Arguments& arguments, Promise promise) {
                          auto window = std::make_unique<appkit::Window>();
                          // Script numbers arrive as doubles and are cut to an integer mask.
                          const auto styleMask = static_cast<std::uint64_t>(arguments[0].get<double>());
                          // Without an application object the window is not initialised at all. On
                          // either failure the local pointer frees the window and the promise is
                          // rejected once.
                          if (appkit::Application::shared() == nullptr ||
                              !window->initWithContentRect(appkit::makeRect(0, 0, 320, 200), styleMask,
                                                           appkit::BackingStoreType::Buffered, false)) {
                            promise.reject("-1", "no window", std::nullopt);
                            return;
                          }
                          window->makeKeyAndOrderFront(nullptr);
                          windows_.push_back(std::move(window));
                          promise.resolve(nullptr);
                        })};
  }

 private:
  std::vector<std::unique_ptr<appkit::Window>> windows_;
};

CORVANTO_EXPORT_MODULE(WindowProbe);

}  // namespace corvanto::host
