#pragma once

#include "Event.h"
#include "Responder.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <vector>

typedef struct _GMainLoop GMainLoop;

namespace corvanto::appkit {

class Appearance;
class Window;

// Posted to the default notification centre with the application as object, and passed to the
// delegate's method of the same meaning.
inline constexpr const char* ApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(const foundation::Notification&) {}
  virtual void applicationDidBecomeActive(const foundation::Notification&) {}
  virtual void applicationWillTerminate(const foundation::Notification&) {}
};

// The application object: one per process, on the main thread, only where there is a display.
class Application : public Responder {
 public:
  // Initialises GTK once (gtk_init_check: quiet, and false with no display); answers whether
  // a display is there. Call it before making the application object or any window.
  static bool openDisplay();
  // Whether a compositor ran when GTK opened the display; it does not change afterwards.
  static bool isDisplayComposited();

  // Becomes the shared application, which follows the desktop's light or dark preference;
  // openDisplay must have answered true.
  Application();
  ~Application() override;

  // The application object, or null when there is none (headless).
  static Application* shared();

  ApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

  // The first stop of every key event of every window. Answers true to claim it: it then goes
  // no further. The base claims nothing, so GTK delivers the event as usual.
  virtual bool sendEvent(const Event& event);

  // The window that has the keyboard focus, or null.
  Window* keyWindow() const;
  const std::vector<Window*>& windows() const { return windows_; }
  bool isActive() const { return active_; }
  // Whether another start of the application reaches this one and shows its windows: a window
  // ordered out can come back only then.
  bool isReachableAgain() const { return reachableAgain_; }
  void setReachableAgain(bool reachable) { reachableAgain_ = reachable; }

  // Posts the launch notification, then runs the main loop until terminate or stop; answers
  // the status to exit with.
  int run();
  // Posts the termination notification, ends any event tracking, then ends the main loop; the
  // status is 0. The caller of run tears the rest down.
  void terminate(const void* sender);
  // Ends the main loop with this status, without the notification.
  void stop(int status);

 private:
  friend class Window;
  void addWindow(Window* window);
  void removeWindow(Window* window);
  void windowActivationChanged(Window* window);
  void post(const char* name, void (ApplicationDelegate::*method)(const foundation::Notification&));

  ApplicationDelegate* delegate_ = nullptr;
  std::unique_ptr<Appearance> appearance_;
  std::vector<Window*> windows_;
  GMainLoop* loop_ = nullptr;
  bool ended_ = false;
  bool terminating_ = false;
  bool reachableAgain_ = false;
  bool active_ = false;
  int status_ = 0;
};

}  // namespace corvanto::appkit
