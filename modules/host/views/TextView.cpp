/*
 * Maps the script's text properties onto one Gtk::Label, handed to the base class and reached
 * again through label_. A null value puts a property back to its default without calling the
 * checking helpers. Names not handled here go on to ScriptView::applyProperty, whose answer is
 * returned.
 */
#include "TextView.h"

namespace corvanto::host::views {

TextView::TextView(ViewServices& host, int tag)
    : ScriptView(host, tag, "text", std::make_unique<Gtk::Label>()), label_(static_cast<Gtk::Label&>(widget())) {
  label_.set_xalign(0);
}

bool TextView::applyProperty(const std::string& name, const Value& value) {
  if (name == "text") {
    label_.set_text(value.is_null() ? "" : stringProperty(name, value));
  } else if (name == "lines") {
    // -1 is GTK's value for no limit. A fraction is cut off, so 2.9 gives 2; GTK heeds the limit
    // only while the label both wraps and is ellipsized.
    label_.set_lines(value.is_null() ? -1 : static_cast<int>(numberProperty(name, value)));
  } else if (name == "ellipsize") {
    const std::string where =
        value.is_null() ? "none" : choiceProperty(name, value, {"none", "start", "middle", "end"});
    label_.set_ellipsize(where == "start"    ? Pango::EllipsizeMode::START
                         : where == "middle" ? Pango::EllipsizeMode::MIDDLE
                         : where == "end"    ? Pango::EllipsizeMode::END
                                             : Pango::EllipsizeMode::NONE);
  } else if (name == "wrap") {
    const bool wrap = !value.is_null() && booleanProperty(name, value);
    label_.set_wrap(wrap);
    // Breaks between words, and inside a word only when it is too long for a line.
    label_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  } else if (name == "selectable") {
    label_.set_selectable(!value.is_null() && booleanProperty(name, value));
  } else if (name == "textAlign") {
    const std::string where = value.is_null() ? "start" : choiceProperty(name, value, {"start", "center", "end"});
    // xalign places the text within the label, while justify lines up several lines with each
    // other, so both change together.
    label_.set_xalign(where == "start" ? 0.0f : where == "center" ? 0.5f : 1.0f);
    label_.set_justify(where == "start"    ? Gtk::Justification::LEFT
                       : where == "center" ? Gtk::Justification::CENTER
                                           : Gtk::Justification::RIGHT);
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

void TextView::describeContent(Value& description) const { description["text"] = label_.get_text().raw(); }

}  // namespace corvanto::host::views
