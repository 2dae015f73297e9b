/*
 * Shows a fraction on a GTK progress bar and leaves the other property names to the base class.
 */
#include "ProgressView.h"

#include <algorithm>

namespace corvanto::host::views {

ProgressView::ProgressView(ViewServices& host, int tag)
    : ScriptView(host, tag, "progress", std::make_unique<Gtk::ProgressBar>()),
      bar_(static_cast<Gtk::ProgressBar&>(widget())) {}

bool ProgressView::applyProperty(const std::string& name, const Value& value) {
  if (name != "value") return ScriptView::applyProperty(name, value);
  // Numbers outside the range are clamped, so 1.7 fills the bar and -2 empties it, as null does.
  bar_.set_fraction(value.is_null() ? 0.0 : std::clamp(numberProperty(name, value), 0.0, 1.0));
  return true;
}

}  // namespace corvanto::host::views
