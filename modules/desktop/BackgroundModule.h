#pragma once

#include "modules/host/EventEmitter.h"

namespace corvanto::desktop {

inline constexpr const char* kBackgroundErrorDomain = "com.kesti.corvanto.Background";

// "Background": serving on with no window. hideWindow() takes the window off the screen while
// the application runs on (a second start of Corvanto shows it again). While the script listens
// to "CloseRequested", a close the window manager asks for (Alt+F4) is the script's to decide:
// the window stays, and the event says that it was asked.
class BackgroundModule final : public host::EventEmitter {
 public:
  BackgroundModule();
  ~BackgroundModule() override;

  std::string moduleName() const override { return "Background"; }
  std::shared_ptr<dispatch::Queue> methodQueue() const override { return mainQueue_; }
  std::vector<host::Method> methods() override;
  std::vector<std::string> supportedEvents() const override { return {"CloseRequested"}; }
  void startObserving() override;
  void stopObserving() override;

 private:
  std::shared_ptr<dispatch::Queue> mainQueue_;
};

}  // namespace corvanto::desktop
