#include "ViewHostPrivate.h"

#include "GenericView.h"
#include "InputView.h"

#include "platform/appkit/Window.h"

#include <gtkmm/settings.h>

#include <cfloat>
#include <cmath>

namespace corvanto::host::views {
namespace {

// The nearest view, from this one up through its ancestors, that is a generic view with the
// handler set.
GenericView* nearestWithHandler(ScriptView* view, const char* handler) {
  for (; view; view = view->parent()) {
    auto* generic = dynamic_cast<GenericView*>(view);
    if (generic && generic->hasHandler(handler)) return generic;
  }
  return nullptr;
}

}  // namespace

GenericView* fetchTheSuperViewResponseRightMouseDown(ScriptView* view) {
  return nearestWithHandler(view, "onRightMouseDown");
}

GenericView* fetchTheSuperViewResponseRightMouseUp(ScriptView* view) {
  return nearestWithHandler(view, "onRightMouseUp");
}

void ViewHost::onRightButton(bool press, double x, double y) {
  ScriptView* hit = press ? viewAt(rootWidget().pick(x, y)) : find(rightPressTag_);
  if (press) rightPressTag_ = hit ? hit->tag() : 0;
  // A text field keeps its own menu of copy and paste.
  if (dynamic_cast<InputView*>(hit)) return;
  rightButton_->set_state(Gtk::EventSequenceState::CLAIMED);
  GenericView* target =
      press ? fetchTheSuperViewResponseRightMouseDown(hit) : fetchTheSuperViewResponseRightMouseUp(hit);
  appkit::Window* window = this->window();
  if (!target || !window) return;
  // Where the pointer is now, not where the event says it was.
  const appkit::Point point = window->mouseLocationOutsideOfEventStream();
  const appkit::Point origin = window->convertPointFromWidget(target->widget(), 0, 0);
  emit(target->tag(), press ? "onRightMouseDown" : "onRightMouseUp",
       Value{{"screenX", point.x}, {"screenY", point.y}, {"clientX", point.x - origin.x},
             {"clientY", origin.y - point.y}});
}

void ViewHost::trackWindowDrag(GdkEvent* press) {
  appkit::Window* window = this->window();
  if (!window || !press) return;
  const appkit::Event pressed = window->mouseEvent(press);
  const appkit::Point start = pressed.locationInWindow;
  // A double click where the window is dragged from maximises it or gives it back its size, as
  // on a title bar. Its presses are compared on the surface, from the top left corner: the
  // window's own points count from the bottom, and a height that changes between the two
  // presses (a resize just done) would move one of them.
  const guint32 time = gdk_event_get_time(press);
  const auto settings = Gtk::Settings::get_default();
  const int doubleClickTime = settings ? settings->property_gtk_double_click_time() : 400;
  const int doubleClickDistance = settings ? settings->property_gtk_double_click_distance() : 5;
  const bool second = lastDragPress_ && time - *lastDragPress_ <= guint32(doubleClickTime) &&
                      std::fabs(pressed.surfaceLocation.x - lastDragPoint_.x) <= doubleClickDistance &&
                      std::fabs(pressed.surfaceLocation.y - lastDragPoint_.y) <= doubleClickDistance;
  lastDragPress_ = second ? std::nullopt : std::optional<guint32>(time);
  lastDragPoint_ = pressed.surfaceLocation;
  if (second) {
    window->zoom(this);
    return;
  }
  const appkit::EventMask mask =
      appkit::eventMaskFromType(appkit::EventType::LeftMouseUp) |
      appkit::eventMaskFromType(appkit::EventType::LeftMouseDragged);
  window->trackEventsMatchingMask(mask, DBL_MAX, [window, start](const appkit::Event& event, bool& stop) {
    if (event.type == appkit::EventType::LeftMouseUp) {
      stop = true;
      return;
    }
    if (appkit::Window::movedFarEnoughToDrag(start, event.locationInWindow)) {
      stop = true;
      window->performWindowDragWithEvent(event);
    }
  });
}

}  // namespace corvanto::host::views
