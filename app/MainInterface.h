#pragma once

#include "AppDelegate.h"
#include "CorvantoApplication.h"
#include "CorvantoWindow.h"

#include <memory>

namespace corvanto::host {
class RootView;
}

namespace corvanto::app {

// What the main interface document holds, made in code in its order: the application object,
// the delegate (awoken: the bridge is made), the main window and its controller, whose view
// gets the script's root view. Torn down the other way round: the window and its views, then
// the delegate (the script, then the modules), then the application object.
class MainInterface {
 public:
  // The display must be open.
  MainInterface();
  ~MainInterface();

  CorvantoApplication& application() { return *application_; }
  AppDelegate& delegate() { return *delegate_; }
  CorvantoWindow& window() { return *window_; }
  // The script's root view for "corvanto"; null only if the bridge was missing.
  host::RootView* scriptRootView() const;

 private:
  std::unique_ptr<CorvantoApplication> application_;
  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<CorvantoWindow> window_;
};

}  // namespace corvanto::app
