#pragma once

#include "ScriptView.h"

#include <gtkmm/progressbar.h>

namespace corvanto::host::views {

// A progress bar: `value` from 0 to 1.
class ProgressView final : public ScriptView {
 public:
  ProgressView(ViewServices& host, int tag);

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  Gtk::ProgressBar& bar_;
};

}  // namespace corvanto::host::views
