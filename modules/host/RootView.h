#pragma once

#include "Bridge.h"

#include "platform/appkit/View.h"

#include <string>

namespace corvanto::host {

// The script's root view for one application key: the container into which the host's views
// layer renders the script's views. The shell makes it and puts it in the window; the views
// layer finds it with forAppKey and fills it (subviews, or GTK content through
// setContentWidget). Flipped, like every view of the host: origin at the upper left, y down.
// Until something fills it, it draws its background colour only.
class RootView : public appkit::View {
 public:
  RootView(Bridge& bridge, std::string appKey, Value initialProperties);
  ~RootView() override;

  Bridge& bridge() const { return bridge_; }
  const std::string& appKey() const { return appKey_; }
  const Value& initialProperties() const { return initialProperties_; }
  bool isFlipped() const override { return true; }

  // The root view alive for this key, or null.
  static RootView* forAppKey(const std::string& appKey);

  // A short message in the middle of the view, in place of the script's views: what a user
  // sees when the bundle could not be loaded.
  void showMessage(const std::string& heading, const std::string& detail);

 private:
  Bridge& bridge_;
  std::string appKey_;
  Value initialProperties_;
};

}  // namespace corvanto::host
