#pragma once

#include "platform/appkit/ViewController.h"

namespace corvanto::app {

// Puts the script's root view for "corvanto" into the main window.
class ViewController : public appkit::ViewController {
 public:
  // The frame the controller's view starts with: the window's content rectangle.
  explicit ViewController(appkit::Rect frame) : frame_(frame) {}

 protected:
  // A CorvantoRootView, so that the script root view is its rounded first subview.
  void loadView() override;
  // Makes the host's root view for the bridge of the application's delegate and fills the
  // controller's view with it (mask 59, the window background colour).
  void viewDidLoad() override;

 private:
  appkit::Rect frame_;
};

}  // namespace corvanto::app
