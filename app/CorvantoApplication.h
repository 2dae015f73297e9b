#pragma once

#include "platform/appkit/Application.h"

namespace corvanto::app {

// The application object: catches Command-A (Super+A here) before any window or view sees it.
class CorvantoApplication : public appkit::Application {
 public:
  // A key down or up whose characters without modifiers are "a" and whose device-independent
  // flags are Command alone posts the Command+A row and is not dispatched; every other event
  // goes on as usual.
  bool sendEvent(const appkit::Event& event) override;
};

}  // namespace corvanto::app
