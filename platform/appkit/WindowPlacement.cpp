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
  if (area.width <= 0 || area.height <= 0) gdk_monitor_get_geometry(monitor, &area);
  return area;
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
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  const auto area = workAreaOf(gdk_display_get_monitor_at_surface(display, surface));
  if (!area) return;
  // X places windows in device pixels.
  const int scale = gdk_surface_get_scale_factor(surface);
  const int x = area->x + std::max(0, (area->width - width) / 2);
  const int y = area->y + std::max(0, (area->height - height) / 2);
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x * scale, y * scale);
}

}  // namespace corvanto::appkit
