/*
 * Drives a GTK spinner from one on/off property. It is started on construction because a new
 * Gtk::Spinner stands still, and null sets it spinning too.
 */
#include "SpinnerView.h"

namespace corvanto::host::views {

SpinnerView::SpinnerView(ViewServices& host, int tag)
    : ScriptView(host, tag, "spinner", std::make_unique<Gtk::Spinner>()),
      spinner_(static_cast<Gtk::Spinner&>(widget())) {
  spinner_.start();
}

bool SpinnerView::applyProperty(const std::string& name, const Value& value) {
  if (name != "spinning") return ScriptView::applyProperty(name, value);
  spinner_.set_spinning(value.is_null() || booleanProperty(name, value));
  return true;
}

}  // namespace corvanto::host::views
