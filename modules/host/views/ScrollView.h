#pragma once

#include "ScriptView.h"

#include <gtkmm/scrolledwindow.h>

namespace corvanto::host::views {

// A scrolling area around one child (the last one appended): `horizontal` and `vertical`
// scrolling, vertical only by default.
class ScrollView final : public ScriptView {
 public:
  ScrollView(ViewServices& host, int tag);

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;
  void attachChild(ScriptView& child, ScriptView* before) override;
  void detachChild(ScriptView& child) override;

 private:
  void applyPolicy();

  Gtk::ScrolledWindow& scrolled_;
  bool horizontal_ = false;
  bool vertical_ = true;
};

}  // namespace corvanto::host::views
