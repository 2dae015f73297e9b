#include "RootView.h"

#include <gtkmm/label.h>

#include <map>

namespace corvanto::host {
namespace {

// Main thread only, like every view.
std::map<std::string, RootView*>& rootViews() {
  static std::map<std::string, RootView*> views;
  return views;
}

}  // namespace

RootView::RootView(Bridge& bridge, std::string appKey, Value initialProperties)
    : bridge_(bridge), appKey_(std::move(appKey)), initialProperties_(std::move(initialProperties)) {
  setWantsLayer(true);
  rootViews()[appKey_] = this;
}

RootView::~RootView() {
  const auto found = rootViews().find(appKey_);
  if (found != rootViews().end() && found->second == this) rootViews().erase(found);
}

RootView* RootView::forAppKey(const std::string& appKey) {
  const auto found = rootViews().find(appKey);
  return found == rootViews().end() ? nullptr : found->second;
}

void RootView::showMessage(const std::string& text) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_wrap(true);
  label->set_justify(Gtk::Justification::CENTER);
  label->set_halign(Gtk::Align::CENTER);
  label->set_valign(Gtk::Align::CENTER);
  label->set_margin(32);
  label->add_css_class("title-3");
  setContentWidget(std::move(label));
}

}  // namespace corvanto::host
