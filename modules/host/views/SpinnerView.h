#pragma once

#include "ScriptView.h"

#include <gtkmm/spinner.h>

namespace corvanto::host::views {

// A busy indicator: spins while `spinning` (the default).
class SpinnerView final : public ScriptView {
 public:
  SpinnerView(ViewServices& host, int tag);

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  Gtk::Spinner& spinner_;
};

}  // namespace corvanto::host::views
