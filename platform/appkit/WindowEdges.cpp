/*
 * Lets the user resize a window from inside its own border, with two capture-phase controllers
 * that see the pointer before the content does. Motion picks the cursor and a primary press starts
 * the resize. Both make the same test, first whether the window can be resized now and then which
 * edge lies under the point, so the cursor shown and the edge pulled agree.
 */
#include "WindowEdges.h"

#include <gdkmm/cursor.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>

#include <optional>

namespace corvanto::appkit {
namespace {

// Wide enough to find with a mouse, narrow enough to leave the content its clicks.
constexpr double kBand = 6;

// The edge or corner under a point of the window, if any.
std::optional<GdkSurfaceEdge> edgeAt(const Gtk::Window& window, double x, double y) {
  const double width = window.get_width();
  const double height = window.get_height();
  // In a window 800 wide, x below 6 is the left band and x from 794 up the right one. Below a
  // width of 12 the two overlap, and the tests that follow let left win.
  const bool left = x < kBand, right = x >= width - kBand, top = y < kBand, bottom = y >= height - kBand;
  // Corners are tested first: a corner point lies in two side bands as well, and a side test would
  // resize it one way only.
  if (top && left) return GDK_SURFACE_EDGE_NORTH_WEST;
  if (top && right) return GDK_SURFACE_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_SURFACE_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_SURFACE_EDGE_SOUTH_EAST;
  if (top) return GDK_SURFACE_EDGE_NORTH;
  if (bottom) return GDK_SURFACE_EDGE_SOUTH;
  if (left) return GDK_SURFACE_EDGE_WEST;
  if (right) return GDK_SURFACE_EDGE_EAST;
  return std::nullopt;
}

const char* cursorFor(GdkSurfaceEdge edge) {
  switch (edge) {
    case GDK_SURFACE_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_SURFACE_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_SURFACE_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_SURFACE_EDGE_SOUTH_EAST: return "se-resize";
    case GDK_SURFACE_EDGE_NORTH: return "n-resize";
    case GDK_SURFACE_EDGE_SOUTH: return "s-resize";
    case GDK_SURFACE_EDGE_WEST: return "w-resize";
    case GDK_SURFACE_EDGE_EAST: return "e-resize";
  }
  return "default";
}

// A maximised or full-screen window has no edges to pull.
bool resizable(const Gtk::Window& window) {
  return window.get_resizable() && !window.is_maximized() && !window.is_fullscreen();
}

}  // namespace

void addResizeEdges(Gtk::Window& window) {
  auto motion = Gtk::EventControllerMotion::create();
  motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  const auto follow = [&window](double x, double y) {
    const auto edge = resizable(window) ? edgeAt(window, x, y) : std::nullopt;
    window.set_cursor(edge ? Gdk::Cursor::create(cursorFor(*edge)) : Glib::RefPtr<Gdk::Cursor>());
  };
  motion->signal_enter().connect(follow);
  motion->signal_motion().connect(follow);
  motion->signal_leave().connect([&window] { window.set_cursor(Glib::RefPtr<Gdk::Cursor>()); });
  window.add_controller(motion);

  auto press = Gtk::GestureClick::create();
  press->set_button(GDK_BUTTON_PRIMARY);
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The gesture is captured as a raw pointer, since a counted one held by its own signal would
  // keep it alive for ever.
  press->signal_pressed().connect([&window, gesture = press.get()](int, double x, double y) {
    const auto edge = resizable(window) ? edgeAt(window, x, y) : std::nullopt;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (!edge || !surface || !GDK_IS_TOPLEVEL(surface)) {
      // Denying the press leaves it to the content.
      gesture->set_state(Gtk::EventSequenceState::DENIED);
      return;
    }
    gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    GtkEventController* controller = GTK_EVENT_CONTROLLER(gesture->gobj());
    gdk_toplevel_begin_resize(GDK_TOPLEVEL(surface), *edge, gtk_gesture_get_device(GTK_GESTURE(gesture->gobj())),
                              GDK_BUTTON_PRIMARY, x, y, gtk_event_controller_get_current_event_time(controller));
    // The window manager has the pointer from here on and the release may not arrive, so the reset
    // ends this press and lets the next one start afresh.
    gesture->reset();
  });
  window.add_controller(press);
}

}  // namespace corvanto::appkit
