/*
 * Puts a GTK switch under a script value and reports the user's flips. Clicks and keys both end in
 * a change of the active property, and its signal is the one place that sends onChange.
 */
#include "SwitchView.h"

#include <gtkmm/eventcontrollerkey.h>

namespace corvanto::host::views {

SwitchView::SwitchView(ViewServices& host, int tag)
    : ScriptView(host, tag, "switch", std::make_unique<Gtk::Switch>()),
      switch_(static_cast<Gtk::Switch&>(widget())) {
  // Keeps a taller row from stretching the switch.
  switch_.set_valign(Gtk::Align::CENTER);
  switch_.property_active().signal_changed().connect([this] {
    // settingValue_ is true while applyProperty writes the value, so the script is not told of its
    // own change.
    if (!settingValue_ && hasHandler("onChange")) emit("onChange", Value{{"value", switch_.get_active()}});
  });
  // GTK leaves Space and Return to the window, whose keys these are here: the focused switch
  // takes them first, as a switch on the desktop does.
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) {
        // Shift and Caps Lock are not in the mask, so Shift+Space still flips the switch, while
        // Ctrl+Space goes on to other handlers.
        const bool plain = (state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                                     Gdk::ModifierType::SUPER_MASK)) == Gdk::ModifierType{};
        if (!plain || (keyval != GDK_KEY_space && keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter)) return false;
        switch_.set_active(!switch_.get_active());
        return true;
      },
      false);
  switch_.add_controller(keys);
}

bool SwitchView::applyProperty(const std::string& name, const Value& value) {
  if (name == "value") {
    settingValue_ = true;
    switch_.set_active(!value.is_null() && booleanProperty(name, value));
    settingValue_ = false;
  } else if (name == "onChange") {
    setHandler(name, value);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

}  // namespace corvanto::host::views
