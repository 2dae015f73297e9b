#pragma once

#include <gtkmm/window.h>

namespace corvanto::appkit {

// Gives a window without a frame the edges a frame would have: over a band at each edge and
// corner the pointer shows the resize cursor, and a left press there hands the window to the
// window manager, which resizes it with the pointer. The controllers belong to the window.
void addResizeEdges(Gtk::Window& window);

}  // namespace corvanto::appkit
