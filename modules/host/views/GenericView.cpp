#include "GenericView.h"

#include "ViewServices.h"

#include <glibmm/extraclassinit.h>

namespace corvanto::host::views {
namespace {

// GTK's boxes pass Tab on to their children and never take the focus themselves. A view the
// script made focusable is a control: Tab stops on it first, then goes into what it holds.
gboolean focusSelfFirst(GtkWidget* widget, GtkDirectionType direction) {
  auto* box = GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_BOX));
  if (!gtk_widget_get_focusable(widget)) return box->focus(widget, direction);
  if (gtk_widget_is_focus(widget)) return direction == GTK_DIR_TAB_FORWARD && box->focus(widget, direction);
  if (gtk_widget_get_focus_child(widget)) {
    if (box->focus(widget, direction)) return true;
    // Going back out of what it holds stops on the view itself.
    return direction == GTK_DIR_TAB_BACKWARD && gtk_widget_grab_focus(widget);
  }
  if (direction == GTK_DIR_TAB_BACKWARD && box->focus(widget, direction)) return true;
  return gtk_widget_grab_focus(widget);
}

class ViewBox final : public Glib::ExtraClassInit, public Gtk::Box {
 public:
  ViewBox()
      : Glib::ObjectBase("CorvantoViewBox"),
        Glib::ExtraClassInit(&classInit),
        Gtk::Box(Gtk::Orientation::VERTICAL) {}

 private:
  static void classInit(void* type, void*) { GTK_WIDGET_CLASS(type)->focus = &focusSelfFirst; }
};

Gtk::Align alignOf(const std::string& word) {
  if (word == "start") return Gtk::Align::START;
  if (word == "center") return Gtk::Align::CENTER;
  if (word == "end") return Gtk::Align::END;
  return Gtk::Align::FILL;
}

}  // namespace

GenericView::GenericView(ViewServices& host, int tag)
    : ScriptView(host, tag, "view", std::make_unique<ViewBox>()),
      box_(static_cast<Gtk::Box&>(widget())) {}

GenericView::~GenericView() { sizeReport_.disconnect(); }

void GenericView::tellSize(int width, int height) {
  if (!hasHandler("onResize")) return;
  // Told once the allocation is over, the last size only: the handler may change views.
  sizeReport_.disconnect();
  sizeReport_ = Glib::signal_idle().connect([this, width, height] {
    emit("onResize", Value{{"width", width}, {"height", height}});
    return false;
  });
}

bool GenericView::applyProperty(const std::string& name, const Value& value) {
  if (name == "direction") {
    const bool row = !value.is_null() && choiceProperty(name, value, {"row", "column"}) == "row";
    box_.set_orientation(row ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
    for (ScriptView* child : children()) {
      alignChild(*child);
      child->applyGrow();
    }
  } else if (name == "gap") {
    box_.set_spacing(value.is_null() ? 0 : static_cast<int>(std::max(0.0, numberProperty(name, value))));
  } else if (name == "align") {
    align_ = alignOf(value.is_null() ? "stretch" : choiceProperty(name, value, {"start", "center", "end", "stretch"}));
    for (ScriptView* child : children()) alignChild(*child);
  } else if (name == "onRightMouseDown" || name == "onRightMouseUp" || name == "onKeyDown" || name == "onKeyUp") {
    setHandler(name, value);
  } else if (name == "onResize") {
    if (tag() != host().rootView()) throw PropertyError("onResize is heard by the root view only");
    setHandler(name, value);
    // Laid out already: its size now, as the window gives no new one until it changes.
    if (box_.get_width() > 0) tellSize(box_.get_width(), box_.get_height());
  } else if (name == "validKeysDown") {
    validKeysDown_ = value.is_null() ? ValidKeys{} : ValidKeys{stringListProperty(name, value)};
  } else if (name == "validKeysUp") {
    validKeysUp_ = value.is_null() ? ValidKeys{} : ValidKeys{stringListProperty(name, value)};
  } else if (name == "focusable") {
    focusable_ = !value.is_null() && booleanProperty(name, value);
    box_.set_focusable(focusable_);
    if (focusable_ && !focusClick_) {
      // A click on a view that takes keyboard focus gives it the focus, as on the desktop.
      focusClick_ = Gtk::GestureClick::create();
      focusClick_->set_button(GDK_BUTTON_PRIMARY);
      focusClick_->signal_pressed().connect([this](int, double, double) {
        if (focusable_ && focusOnClick_) box_.grab_focus();
      });
      box_.add_controller(focusClick_);
    }
  } else if (name == "focusOnClick") {
    focusOnClick_ = value.is_null() || booleanProperty(name, value);
  } else if (name == "onResponeMouseDownForWindowDraging") {
    dragsWindow_ = !value.is_null() && booleanProperty(name, value);
    if (dragsWindow_) ensureDragGesture();
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

void GenericView::attachChild(ScriptView& child, ScriptView* before) {
  if (!before) {
    box_.append(child.widget());
    return;
  }
  Gtk::Widget* previous = before->widget().get_prev_sibling();
  if (previous) box_.insert_child_after(child.widget(), *previous);
  else box_.prepend(child.widget());
}

void GenericView::detachChild(ScriptView& child) { box_.remove(child.widget()); }

void GenericView::childPlaced(ScriptView& child) { alignChild(child); }

void GenericView::alignChild(ScriptView& child) {
  Gtk::Widget& widget = child.widget();
  if (box_.get_orientation() == Gtk::Orientation::HORIZONTAL) {
    widget.set_valign(align_);
    widget.set_halign(Gtk::Align::FILL);
  } else {
    widget.set_halign(align_);
    widget.set_valign(Gtk::Align::FILL);
  }
}

void GenericView::ensureDragGesture() {
  if (drag_) return;
  drag_ = Gtk::GestureClick::create();
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->signal_pressed().connect([this](int, double, double) {
    if (!dragsWindow_) return;
    host().trackWindowDrag(gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(drag_->gobj())));
    // Tracking took the release: the gesture starts afresh for the next press.
    drag_->reset();
  });
  box_.add_controller(drag_);
}

}  // namespace corvanto::host::views
