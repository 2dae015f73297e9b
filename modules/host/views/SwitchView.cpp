#include "SwitchView.h"

namespace corvanto::host::views {

SwitchView::SwitchView(ViewHost& host, int tag)
    : ScriptView(host, tag, "switch", std::make_unique<Gtk::Switch>()),
      switch_(static_cast<Gtk::Switch&>(widget())) {
  switch_.set_valign(Gtk::Align::CENTER);
  switch_.property_active().signal_changed().connect([this] {
    if (!settingValue_ && hasHandler("onChange")) emit("onChange", Value{{"value", switch_.get_active()}});
  });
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
