#include "InputView.h"

#include <gtkmm/eventcontrollerfocus.h>

namespace corvanto::host::views {

InputView::InputView(ViewHost& host, int tag)
    : ScriptView(host, tag, "input", std::make_unique<Gtk::Entry>()), entry_(static_cast<Gtk::Entry&>(widget())) {
  entry_.signal_changed().connect([this] {
    if (!settingValue_ && hasHandler("onChangeText")) emit("onChangeText", Value{{"text", entry_.get_text()}});
  });
  entry_.signal_activate().connect([this] {
    if (hasHandler("onSubmit")) emit("onSubmit", Value{{"text", entry_.get_text()}});
  });
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_leave().connect([this] {
    if (hasHandler("onBlur")) emit("onBlur", Value{{"text", entry_.get_text()}});
  });
  entry_.add_controller(focus);
}

bool InputView::applyProperty(const std::string& name, const Value& value) {
  if (name == "value") {
    const std::string text = value.is_null() ? "" : stringProperty(name, value);
    if (entry_.get_text().raw() != text) {
      settingValue_ = true;
      entry_.set_text(text);
      // Typing goes on after a value the script set, as after one the user typed.
      entry_.set_position(-1);
      settingValue_ = false;
    }
  } else if (name == "placeholder") {
    entry_.set_placeholder_text(value.is_null() ? "" : stringProperty(name, value));
  } else if (name == "secure") {
    entry_.set_visibility(value.is_null() || !booleanProperty(name, value));
  } else if (name == "onChangeText" || name == "onSubmit" || name == "onBlur") {
    setHandler(name, value);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

}  // namespace corvanto::host::views
