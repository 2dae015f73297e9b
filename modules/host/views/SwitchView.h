#pragma once

#include "ScriptView.h"

#include <gtkmm/switch.h>

namespace corvanto::host::views {

// An on/off switch: `value`; onChange({value}) when the user flips it.
class SwitchView final : public ScriptView {
 public:
  SwitchView(ViewServices& host, int tag);

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  Gtk::Switch& switch_;
  bool settingValue_ = false;
};

}  // namespace corvanto::host::views
