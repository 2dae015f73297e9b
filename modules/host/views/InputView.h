#pragma once

#include "ScriptView.h"

#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>

namespace corvanto::host::views {

// A one-line text field: `value`, `placeholder`, `secure`, `icon` (a theme icon's name, at its
// start) and `clearable` (a button that empties it, while it holds text); onChangeText({text})
// on every edit by the user, onSubmit({text}) on Return, onBlur({text}) when the focus leaves it.
class InputView final : public ScriptView {
 public:
  InputView(ViewServices& host, int tag);
  ~InputView() override;

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;
  // A secure field's text is never described.
  void describeContent(Value& description) const override;

 private:
  void showClearIcon();
  // Keys typed while the focus is in that view, and not taken by the focused widget, go to this
  // field next, as GTK's search entry takes them from its key capture widget; null stops it.
  void captureKeysOf(ScriptView* view);
  bool capturedKey(guint keyval, Gdk::ModifierType state);

  Gtk::Entry& entry_;
  Glib::RefPtr<Gtk::EventControllerKey> keyCapture_;
  bool clearable_ = false;
  bool clearIconShown_ = false;
  // Set while the script changes the text, so that its own change is not reported back.
  bool settingValue_ = false;
};

}  // namespace corvanto::host::views
