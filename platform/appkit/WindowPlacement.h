#pragma once

namespace Gtk {
class Window;
}

namespace corvanto::appkit {

// Asks the window manager to move the mapped window, of this size, to the middle of its monitor. GTK 4 has
// no call for it; on X11 a client may ask with a configure request. Elsewhere nothing happens.
void requestPlacementInMiddle(Gtk::Window& window, int width, int height);

}  // namespace corvanto::appkit
