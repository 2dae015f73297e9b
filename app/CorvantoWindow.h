#pragma once

#include "platform/appkit/Window.h"

namespace corvanto::app {

// The main window: no title bar, transparent, still able to become key and main; turns the
// keys and modifier changes that reach it into key notifications.
class CorvantoWindow : public appkit::Window {
 public:
  // Whatever style is asked for: borderless and miniaturizable, buffered, not deferred, not
  // opaque, with a clear background.
  bool initWithContentRect(appkit::Rect contentRect, std::uint64_t styleMask, appkit::BackingStoreType backing,
                           bool defer) override;

  bool canBecomeKeyWindow() const override { return true; }
  bool canBecomeMainWindow() const override { return true; }

  // Backspace, Space, Escape, Return and the arrows post their rows; every other key goes back
  // to GTK without a sound (Tab moves the focus).
  void keyDown(const appkit::Event& event) override;
  void keyUp(const appkit::Event& event) override;
  // The left Command and left Shift keys post their rows by the flag after the change.
  void flagsChanged(const appkit::Event& event) override;

  // The window manager's close request (Alt+F4) ends the application, unless the window should
  // not close (the script keeps serving in the background instead).
  void performClose(const void* sender) override;
};

}  // namespace corvanto::app
