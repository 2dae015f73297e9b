/*
 * Keeps one locator for the whole process, made at first use; a location has to be set before the
 * lookup that should see it, as nothing is cached.
 */
#include "BundleLocator.h"

#include "platform/foundation/Bundle.h"

namespace corvanto::host {

BundleLocator& BundleLocator::sharedSettings() {
  static BundleLocator locator;
  return locator;
}

std::optional<std::string> BundleLocator::jsBundleURLForBundleRoot(const std::string&,
                                                                   const std::string& fallbackResource) const {
  if (jsLocation_) return jsLocation_;
  return foundation::Bundle::mainBundle().pathForResource(fallbackResource, "jsbundle");
}

}  // namespace corvanto::host
