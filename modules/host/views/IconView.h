#pragma once

#include "ScriptView.h"

#include <gtkmm/image.h>

namespace corvanto::host::views {

// An icon of the desktop's icon theme: `name` ("window-close-symbolic", ...) at `size` pixels
// (16 by default). Symbolic icons take the text colour, so they follow the theme and the CSS.
class IconView final : public ScriptView {
 public:
  IconView(ViewServices& host, int tag);

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  Gtk::Image& image_;
};

}  // namespace corvanto::host::views
