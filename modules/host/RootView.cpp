/*
 * Keeps a map from application key to living root view, without owning the views: the constructor
 * enters the view, forAppKey looks it up and the destructor takes it out. It can also fill a view
 * with a centred message.
 */
#include "RootView.h"

#include <glibmm/markup.h>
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
  // A second view with the same key replaces the first here.
  rootViews()[appKey_] = this;
}

RootView::~RootView() {
  const auto found = rootViews().find(appKey_);
  // The entry may belong to a newer view with this key, which must stay findable.
  if (found != rootViews().end() && found->second == this) rootViews().erase(found);
}

RootView* RootView::forAppKey(const std::string& appKey) {
  const auto found = rootViews().find(appKey);
  return found == rootViews().end() ? nullptr : found->second;
}

void RootView::showMessage(const std::string& heading, const std::string& detail) {
  auto label = std::make_unique<Gtk::Label>();
  // Both texts are escaped, so a "<" in an error shows as itself.
  label->set_markup("<span size=\"large\" weight=\"bold\">" + Glib::Markup::escape_text(heading) + "</span>\n\n" +
                    Glib::Markup::escape_text(detail));
  label->set_wrap(true);
  label->set_justify(Gtk::Justification::CENTER);
  label->set_halign(Gtk::Align::CENTER);
  label->set_valign(Gtk::Align::CENTER);
  label->set_margin(32);
  setContentWidget(std::move(label));
}

}  // namespace corvanto::host
