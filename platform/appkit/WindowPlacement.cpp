#include "WindowPlacement.h"

#include <gtkmm/window.h>

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <optional>

namespace corvanto::appkit {
namespace {

// In application pixels: with a scale of 2, half the device pixels.
std::optional<GdkRectangle> workAreaOf(GdkMonitor* monitor) {
  if (!monitor || !GDK_IS_X11_MONITOR(monitor)) return std::nullopt;
  GdkRectangle area;
  gdk_x11_monitor_get_workarea(monitor, &area);
  // Where no usable work area is reported, the monitor's whole area stands in for it.
  if (area.width <= 0 || area.height <= 0) gdk_monitor_get_geometry(monitor, &area);
  return area;
}

GdkSurface* x11SurfaceOf(Gtk::Window& window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  return surface && GDK_IS_X11_SURFACE(surface) ? surface : nullptr;
}

}  // namespace

std::pair<int, int> sizeWithinWorkArea(int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return {width, height};
  const auto area = workAreaOf(gdk_x11_display_get_primary_monitor(display));
  if (!area) return {width, height};
  return {std::min(width, area->width), std::min(height, area->height)};
}

void requestPlacementInMiddle(Gtk::Window& window, int width, int height) {
  GdkSurface* surface = x11SurfaceOf(window);
  if (!surface) return;
  const auto area = workAreaOf(gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface));
  if (!area) return;
  // An 800 by 600 window in a 1920 by 1050 area at (0, 30) goes to (560, 255). For a width of 2000
  // the difference is negative, and the maximum keeps the window at the area's left edge.
  requestPlacementAt(window, area->x + std::max(0, (area->width - width) / 2),
                     area->y + std::max(0, (area->height - height) / 2));
}

void requestPlacementAt(Gtk::Window& window, int x, int y) {
  GdkSurface* surface = x11SurfaceOf(window);
  if (!surface) return;
  // X places windows in device pixels.
  const int scale = gdk_surface_get_scale_factor(surface);
  XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface),
              x * scale, y * scale);
}

std::optional<std::pair<int, int>> positionOnScreen(Gtk::Window& window) {
  GdkSurface* surface = x11SurfaceOf(window);
  if (!surface) return std::nullopt;
  Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  int x = 0, y = 0;
  ::Window child = 0;
  // The window's own origin expressed in root window coordinates is its place on the screen; the
  // child result is required by the call but not used.
  if (!XTranslateCoordinates(xdisplay, gdk_x11_surface_get_xid(surface), DefaultRootWindow(xdisplay), 0, 0, &x, &y,
                             &child)) {
    return std::nullopt;
  }
  const int scale = gdk_surface_get_scale_factor(surface);
  // At a scale of 2, device position (200, 100) comes back as (100, 50), which requestPlacementAt
  // turns into (200, 100) again.
  return std::make_pair(x / scale, y / scale);
}

std::optional<std::pair<int, int>> placeWithinWorkArea(int x, int y, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint index = 0; index < g_list_model_get_n_items(monitors); ++index) {
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, index));
    const auto area = workAreaOf(monitor);
    g_object_unref(monitor);
    const int middle = x + width / 2;
    if (!area || middle < area->x || middle >= area->x + area->width || y < area->y || y >= area->y + area->height) {
      continue;
    }
    // A window larger than the area keeps its top left corner in it.
    return std::make_pair(std::max(area->x, std::min(x, area->x + area->width - width)),
                          std::max(area->y, std::min(y, area->y + area->height - height)));
  }
  return std::nullopt;
}

}  // namespace corvanto::appkit
