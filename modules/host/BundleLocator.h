#pragma once

#include <optional>
#include <string>

namespace corvanto::host {

// Where the script bundle is: the development location when one is set (corvanto --bundle),
// else the application resource with the fallback name and type "jsbundle".
class BundleLocator {
 public:
  static BundleLocator& sharedSettings();

  void setJsLocation(std::optional<std::string> location) { jsLocation_ = std::move(location); }

  // The bundle root names the development server's entry file; with no development location
  // only the fallback resource counts. Absent when there is no such resource.
  std::optional<std::string> jsBundleURLForBundleRoot(const std::string& bundleRoot,
                                                      const std::string& fallbackResource) const;

 private:
  std::optional<std::string> jsLocation_;
};

}  // namespace corvanto::host
