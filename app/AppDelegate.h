#pragma once

#include "modules/host/Bridge.h"
#include "modules/host/ScriptHost.h"
#include "platform/appkit/Application.h"

#include <memory>
#include <optional>
#include <string>

namespace corvanto::app {

// Owns the bridge, and the script host that runs the bundle on it, until the process ends.
// The application's launch, activation and termination notifications change nothing here.
class AppDelegate : public appkit::ApplicationDelegate {
 public:
  AppDelegate() = default;
  // The script goes first, then the bridge tears the modules down.
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Creates the bridge, which makes every registered module; replaces a bridge made before.
  void awakeFromNib();
  host::Bridge* bridge() const { return bridge_.get(); }

  // Bundle root "index", fallback resource "main": the locator's answer.
  std::optional<std::string> sourceURLForBridge(const host::Bridge& bridge) const;

  // Runs the bundle that sourceURLForBridge names; answers why it could not.
  std::optional<std::string> startScript(host::ScriptHost::Options options);

 private:
  std::unique_ptr<host::Bridge> bridge_;
  std::unique_ptr<host::ScriptHost> scriptHost_;
};

}  // namespace corvanto::app
