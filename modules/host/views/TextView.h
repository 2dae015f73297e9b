#pragma once

#include "ScriptView.h"

#include <gtkmm/label.h>

namespace corvanto::host::views {

// Text: a label with `text`, `lines` (the most it shows), `ellipsize`, `wrap` and `selectable`.
class TextView final : public ScriptView {
 public:
  TextView(ViewServices& host, int tag);

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;
  void describeContent(Value& description) const override;

 private:
  Gtk::Label& label_;
};

}  // namespace corvanto::host::views
