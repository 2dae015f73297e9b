#include "WindowPlacement.h"

#include <gtkmm/window.h>

#include <gdk/x11/gdkx.h>

namespace corvanto::appkit {

void requestPlacementInMiddle(Gtk::Window& window, int width, int height) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface),
              area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace corvanto::appkit
