/*
 * Carries what the script's views have in common: properties, pointer events, the child tree and
 * descriptions. apply() hands each property to the virtual applyProperty(), where a kind handles
 * its own names and passes the rest down to the version here. Handler properties are kept as names
 * only, and emit() sends an event to the host under the view's tag. The tree is held in plain
 * pointers on both sides, and insertChild() and removeChild() keep them in step with the GTK
 * widgets through attachChild() and detachChild().
 */
#include "ScriptView.h"

#include "ViewServices.h"
#include "platform/appkit/Event.h"
#include "platform/appkit/KeyTranslation.h"

#include <algorithm>

namespace corvanto::host::views {

ScriptView::ScriptView(ViewServices& host, int tag, std::string kind, std::unique_ptr<Gtk::Widget> widget)
    : host_(host), tag_(tag), kind_(std::move(kind)), widget_(std::move(widget)) {}

ScriptView::~ScriptView() = default;

void ScriptView::apply(const Value& props) {
  if (props.is_null()) return;
  if (!props.is_object()) throw PropertyError("the properties of a " + kind_ + " must be an object");
  // A property that throws ends the loop, and those applied before it stay in force.
  for (const auto& [name, value] : props.items()) {
    if (!applyProperty(name, value)) throw PropertyError(kind_ + " has no property " + name);
  }
}

bool ScriptView::applyProperty(const std::string& name, const Value& value) {
  Gtk::Widget& widget = *widget_;
  if (name == "onPress" || name == "onDoublePress" || name == "onHoverIn" || name == "onHoverOut") {
    setHandler(name, value);
    ensurePointerControllers();
  } else if (name == "className") {
    for (const auto& old : classNames_) widget.remove_css_class(old);
    classNames_ = value.is_null() ? std::vector<std::string>{} : stringListProperty(name, value);
    for (const auto& added : classNames_) widget.add_css_class(added);
  } else if (name == "width" || name == "height") {
    int width, height;
    // GTK sets both sides at once, so the other side is read first and passed back unchanged.
    widget.get_size_request(width, height);
    // -1 is GTK's mark for no requested size; a negative number from the script becomes 0 instead.
    const int size = value.is_null() ? -1 : static_cast<int>(std::max(0.0, numberProperty(name, value)));
    if (name == "width") width = size;
    else height = size;
    widget.set_size_request(width, height);
  } else if (name == "grow") {
    grow_ = !value.is_null() && booleanProperty(name, value);
    applyGrow();
  } else if (name == "tooltip") {
    if (value.is_null()) widget.set_has_tooltip(false);
    else widget.set_tooltip_text(stringProperty(name, value));
  } else if (name == "cursor") {
    if (value.is_null()) widget.set_cursor();
    else gtk_widget_set_cursor_from_name(widget.gobj(), stringProperty(name, value).c_str());
  } else if (name == "visible") {
    widget.set_visible(value.is_null() || booleanProperty(name, value));
  } else if (name == "opacity") {
    widget.set_opacity(value.is_null() ? 1.0 : std::clamp(numberProperty(name, value), 0.0, 1.0));
  } else {
    return false;
  }
  return true;
}

void ScriptView::setHandler(const std::string& name, const Value& value) {
  if (value.is_null() || value == false) {
    handlers_.erase(name);
  } else if (value == true) {
    handlers_.insert(name);
  } else {
    throw PropertyError(name + " must be a function");
  }
}

namespace {

// Where the press was, and the modifiers held, each as an entry with the value true: a click
// with Shift or Ctrl means something else than a plain one.
Value pressBody(double x, double y, unsigned gdkState) {
  Value body{{"clientX", x}, {"clientY", y}};
  // GDK's bits become AppKit flags first, and the table then names them. A click with Shift held
  // adds only shiftKey; modifiers not held have no entry.
  const std::uint64_t flags = appkit::modifierFlagsFromGdkState(gdkState);
  static constexpr std::pair<std::uint64_t, const char*> kEntries[] = {
      {appkit::ModifierFlag::Shift, "shiftKey"},
      {appkit::ModifierFlag::Control, "ctrlKey"},
      {appkit::ModifierFlag::Option, "altKey"},
      {appkit::ModifierFlag::Command, "metaKey"},
  };
  for (const auto& [flag, entry] : kEntries) {
    if (flags & flag) body[entry] = true;
  }
  return body;
}

}  // namespace

// Each controller is made once, when a handler first needs it, and then stays. The callbacks look
// up the handlers at the time of the event, so a handler taken away goes quiet and one set again
// needs no second controller.
void ScriptView::ensurePointerControllers() {
  if (!click_ && (hasHandler("onPress") || hasHandler("onDoublePress"))) {
    click_ = Gtk::GestureClick::create();
    click_->set_button(GDK_BUTTON_PRIMARY);
    click_->signal_pressed().connect([this](int, double, double) {
      // The innermost view with a press handler takes the press from its ancestors.
      if (hasHandler("onPress") || hasHandler("onDoublePress")) {
        click_->set_state(Gtk::EventSequenceState::CLAIMED);
      }
    });
    click_->signal_released().connect([this](int count, double x, double y) {
      // A press released outside the widget is dropped, so the user can still back out of it.
      if (!widget_->contains(x, y)) return;
      const Value body = pressBody(x, y, static_cast<unsigned>(click_->get_current_event_state()));
      // A double click sends onPress for the first release and onDoublePress for the second.
      // Without an onDoublePress handler the second release is another onPress, as is a third in a
      // row in either case.
      if (count == 2 && hasHandler("onDoublePress")) emit("onDoublePress", body);
      else if (hasHandler("onPress")) emit("onPress", body);
    });
    widget_->add_controller(click_);
  }
  if (!motion_ && (hasHandler("onHoverIn") || hasHandler("onHoverOut"))) {
    motion_ = Gtk::EventControllerMotion::create();
    motion_->signal_enter().connect([this](double x, double y) {
      if (hasHandler("onHoverIn")) emit("onHoverIn", Value{{"clientX", x}, {"clientY", y}});
    });
    motion_->signal_leave().connect([this] {
      if (hasHandler("onHoverOut")) emit("onHoverOut");
    });
    widget_->add_controller(motion_);
  }
}

Value ScriptView::describe() const {
  Value description{{"tag", tag_},
                    {"kind", kind_},
                    {"classes", classNames_},
                    {"shown", widget_->get_mapped()},
                    {"focused", widget_->has_focus()}};
  // An override that does not call the base version leaves out the children entry.
  describeContent(description);
  return description;
}

void ScriptView::describeContent(Value& description) const {
  Value children = Value::array();
  for (const ScriptView* child : children_) children.push_back(child->describe());
  description["children"] = std::move(children);
}

void ScriptView::applyGrow() {
  const bool along = parent_ != nullptr;
  const Gtk::Orientation axis = along ? parent_->mainAxis() : Gtk::Orientation::VERTICAL;
  // Both directions are set each time, so moving from a horizontal to a vertical parent also
  // clears the old expansion.
  widget_->set_hexpand(grow_ && axis == Gtk::Orientation::HORIZONTAL);
  widget_->set_vexpand(grow_ && axis == Gtk::Orientation::VERTICAL);
}

void ScriptView::insertChild(ScriptView& child, size_t index) {
  // Done before the index is clamped, since the old parent may be this view. Moving A to index 2
  // in A, B, C first leaves B, C, so A goes to the end: B, C, A.
  if (child.parent_) child.parent_->removeChild(child);
  index = std::min(index, children_.size());
  ScriptView* before = index < children_.size() ? children_[index] : nullptr;
  // A kind that holds no children throws here, before the child is recorded in this view. A null
  // before means the child goes last.
  attachChild(child, before);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), &child);
  child.parent_ = this;
  // Needs parent_ to be set already, as the parent's main axis decides the direction.
  child.applyGrow();
  childPlaced(child);
}

void ScriptView::removeChild(ScriptView& child) {
  const auto found = std::find(children_.begin(), children_.end(), &child);
  // A view that is not in the list is left alone, its parent_ included.
  if (found == children_.end()) return;
  detachChild(child);
  children_.erase(found);
  child.parent_ = nullptr;
}

void ScriptView::attachChild(ScriptView&, ScriptView*) {
  throw PropertyError("a " + kind_ + " holds no children");
}

void ScriptView::detachChild(ScriptView&) {}

Value ScriptView::command(const std::string& name, const Value&) {
  // The answer tells whether the widget took the focus.
  if (name == "focus") return widget_->grab_focus();
  throw PropertyError("a " + kind_ + " has no command " + name);
}

void ScriptView::emit(const std::string& event, const Value& body) { host_.emit(tag_, event, body); }

}  // namespace corvanto::host::views
