/*
 * Shows a theme icon through a Gtk::Image, turning script properties into calls on it and passing
 * names it does not know to ScriptView.
 */
#include "IconView.h"

#include <algorithm>

namespace corvanto::host::views {

IconView::IconView(ViewServices& host, int tag)
    : ScriptView(host, tag, "icon", std::make_unique<Gtk::Image>()), image_(static_cast<Gtk::Image&>(widget())) {
  image_.set_pixel_size(16);
}

bool IconView::applyProperty(const std::string& name, const Value& value) {
  if (name == "name") {
    if (value.is_null()) {
      image_.clear();
    } else {
      image_.set_from_icon_name(stringProperty(name, value));
    }
  } else if (name == "size") {
    // Null restores the constructor's 16; a number is clamped before the cast, so 0 becomes 1 and
    // 9000 becomes 512.
    image_.set_pixel_size(value.is_null() ? 16 : static_cast<int>(std::clamp(numberProperty(name, value), 1.0, 512.0)));
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

}  // namespace corvanto::host::views
