/*
 * Builds the bridge and then the script host made from it, so awakeFromNib has to run before
 * startScript; until then startScript answers with a reason instead of running anything.
 */
#include "AppDelegate.h"

#include "modules/host/BundleLocator.h"

#include "platform/foundation/Bundle.h"

namespace corvanto::app {

AppDelegate::~AppDelegate() {
  scriptHost_.reset();
  bridge_.reset();
}

void AppDelegate::awakeFromNib() {
  // A repeated call also ends the script that ran on the old bridge; running one on the new bridge
  // takes another startScript.
  scriptHost_.reset();
  bridge_.reset();
  bridge_ = std::make_unique<host::Bridge>();
}

std::optional<std::string> AppDelegate::sourceURLForBridge(const host::Bridge&) const {
  return host::BundleLocator::sharedSettings().jsBundleURLForBundleRoot("index", "main");
}

std::optional<std::string> AppDelegate::startScript(host::ScriptHost::Options options) {
  if (!bridge_) return "the bridge has not been created";
  const auto url = sourceURLForBridge(*bridge_);
  if (!url) {
    return "no bundle: main.jsbundle is missing from " + foundation::Bundle::mainBundle().resourcePath() +
           " (use --bundle FILE)";
  }
  scriptHost_ = std::make_unique<host::ScriptHost>(*bridge_, std::move(options));
  return scriptHost_->runBundleAtURL(*url);
}

}  // namespace corvanto::app
