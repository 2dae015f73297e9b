#include "InputView.h"

#include "ViewServices.h"

#include <gtkmm/eventcontrollerfocus.h>

namespace corvanto::host::views {

InputView::InputView(ViewServices& host, int tag)
    : ScriptView(host, tag, "input", std::make_unique<Gtk::Entry>()), entry_(static_cast<Gtk::Entry&>(widget())) {
  entry_.signal_changed().connect([this] {
    // Runs before the settingValue_ test, because text set by the script must also show or hide
    // the icon.
    showClearIcon();
    if (!settingValue_ && hasHandler("onChangeText")) emit("onChangeText", Value{{"text", entry_.get_text()}});
  });
  // Emptying the field is the user's edit, heard as typing would be.
  entry_.signal_icon_release().connect([this](Gtk::Entry::IconPosition position) {
    if (position == Gtk::Entry::IconPosition::SECONDARY && clearable_) entry_.set_text("");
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

InputView::~InputView() { captureKeysOf(nullptr); }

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
  } else if (name == "icon") {
    if (value.is_null()) {
      entry_.unset_icon(Gtk::Entry::IconPosition::PRIMARY);
    } else {
      entry_.set_icon_from_icon_name(stringProperty(name, value), Gtk::Entry::IconPosition::PRIMARY);
    }
  } else if (name == "clearable") {
    clearable_ = !value.is_null() && booleanProperty(name, value);
    showClearIcon();
  } else if (name == "keyCaptureView") {
    ScriptView* view = nullptr;
    if (!value.is_null()) {
      const int tag = static_cast<int>(numberProperty(name, value));
      view = host().view(tag);
      if (!view) throw PropertyError("keyCaptureView: view " + std::to_string(tag) + " has been removed");
    }
    captureKeysOf(view);
  } else if (name == "onChangeText" || name == "onSubmit" || name == "onBlur") {
    setHandler(name, value);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

void InputView::showClearIcon() {
  const bool shown = clearable_ && !entry_.get_text().empty();
  // Called on every change of text, so the icon is touched only when its state flips: typing "abc"
  // into an empty clearable field sets it once, at "a".
  if (shown == clearIconShown_) return;
  clearIconShown_ = shown;
  if (!shown) {
    entry_.unset_icon(Gtk::Entry::IconPosition::SECONDARY);
    return;
  }
  entry_.set_icon_from_icon_name("edit-clear-symbolic", Gtk::Entry::IconPosition::SECONDARY);
  entry_.set_icon_tooltip_text("Clear", Gtk::Entry::IconPosition::SECONDARY);
}

void InputView::captureKeysOf(ScriptView* view) {
  if (keyCapture_) {
    // Gone with its widget when that view went first.
    if (Gtk::Widget* widget = keyCapture_->get_widget()) widget->remove_controller(keyCapture_);
    keyCapture_.reset();
  }
  if (!view) return;
  keyCapture_ = Gtk::EventControllerKey::create();
  // On the way up from the focused widget, which keeps what it takes itself (a field's text),
  // and before the window hands the key to the views' handlers: an input method must see the
  // keys of a sequence first, or a dead key or a composed letter is lost.
  keyCapture_->set_propagation_phase(Gtk::PropagationPhase::BUBBLE);
  keyCapture_->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return capturedKey(keyval, state); }, false);
  view->widget().add_controller(keyCapture_);
}

// Text and the keys that begin a composed letter; never a shortcut, Space, or a key that moves,
// deletes or confirms, which belong to the view that has the focus.
bool InputView::capturedKey(guint keyval, Gdk::ModifierType state) {
  const auto shortcut = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK |
                        Gdk::ModifierType::META_MASK | Gdk::ModifierType::HYPER_MASK;
  if ((state & shortcut) != Gdk::ModifierType{}) return false;
  const gunichar character = gdk_keyval_to_unicode(keyval);
  const bool text = character != 0 && g_unichar_isprint(character) && !g_unichar_isspace(character);
  const bool composing = keyval == GDK_KEY_Multi_key || (keyval >= GDK_KEY_dead_grave && keyval <= GDK_KEY_dead_greek);
  if (!text && !composing) return false;
  auto* delegate = gtk_editable_get_delegate(GTK_EDITABLE(entry_.gobj()));
  if (!delegate || !keyCapture_->forward(*Glib::wrap(GTK_WIDGET(delegate)))) return false;
  // What follows is typed in the field itself, Backspace included.
  entry_.grab_focus_without_selecting();
  return true;
}

void InputView::describeContent(Value& description) const {
  // GTK puts the focus in the entry's inner text widget.
  GtkWidget* inner = gtk_widget_get_focus_child(const_cast<GtkWidget*>(GTK_WIDGET(entry_.gobj())));
  description["focused"] = entry_.has_focus() || (inner && gtk_widget_has_focus(inner));
  if (entry_.get_visibility()) description["text"] = entry_.get_text().raw();
}

}  // namespace corvanto::host::views
