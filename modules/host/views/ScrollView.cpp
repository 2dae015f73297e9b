/*
 * Puts a GTK scrolled window around a child and turns two script flags into a scrolling policy for
 * each axis. GTK takes both policies in one call, so a change of either flag goes through
 * applyPolicy, as does the constructor to put the field defaults in force.
 */
#include "ScrollView.h"

namespace corvanto::host::views {

ScrollView::ScrollView(ViewServices& host, int tag)
    : ScriptView(host, tag, "scroll", std::make_unique<Gtk::ScrolledWindow>()),
      scrolled_(static_cast<Gtk::ScrolledWindow&>(widget())) {
  applyPolicy();
}

bool ScrollView::applyProperty(const std::string& name, const Value& value) {
  if (name == "horizontal") {
    // Null means off here but on for vertical, as the fields start.
    horizontal_ = !value.is_null() && booleanProperty(name, value);
  } else if (name == "vertical") {
    vertical_ = value.is_null() || booleanProperty(name, value);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  applyPolicy();
  return true;
}

void ScrollView::applyPolicy() {
  // On an axis set to NEVER the content's size determines the window's, instead of being scrolled.
  scrolled_.set_policy(horizontal_ ? Gtk::PolicyType::AUTOMATIC : Gtk::PolicyType::NEVER,
                       vertical_ ? Gtk::PolicyType::AUTOMATIC : Gtk::PolicyType::NEVER);
}

void ScrollView::attachChild(ScriptView& child, ScriptView*) {
  // One child only: a new one takes the place of the one before, which stays the script's.
  for (ScriptView* previous : std::vector<ScriptView*>(children())) removeChild(*previous);
  scrolled_.set_child(child.widget());
}

void ScrollView::detachChild(ScriptView& child) {
  // GTK wraps a child that cannot scroll by itself in a viewport, so the child's widget may sit
  // one level below what get_child returns.
  if (scrolled_.get_child() == &child.widget() ||
      (scrolled_.get_child() && scrolled_.get_child()->get_first_child() == &child.widget())) {
    scrolled_.unset_child();
  }
}

}  // namespace corvanto::host::views
