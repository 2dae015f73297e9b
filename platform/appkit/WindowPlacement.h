#pragma once

#include <optional>
#include <utility>

namespace Gtk {
class Window;
}

namespace corvanto::appkit {

// The size a new window of this size gets: no larger than the work area of the monitor new
// windows open on (the primary one), in application pixels, as AppKit keeps a window on its
// screen's visible frame. Elsewhere than X11, the size asked.
std::pair<int, int> sizeWithinWorkArea(int width, int height);

// Asks the window manager to move the mapped window, of this size, to the middle of its
// monitor's work area; a window larger than the area goes to its top left corner, so that its
// header stays in reach. GTK 4 has no call for it; on X11 a client may ask with a configure
// request. Elsewhere nothing happens.
void requestPlacementInMiddle(Gtk::Window& window, int width, int height);

// Where the mapped window's top left corner is on the screen, in application pixels; none where
// a client cannot know it (elsewhere than X11).
std::optional<std::pair<int, int>> positionOnScreen(Gtk::Window& window);

// Asks the window manager to move the mapped window there (application pixels).
void requestPlacementAt(Gtk::Window& window, int x, int y);

// Where a window kept there, of that size, goes now: moved as little as it takes to lie within
// the work area of the monitor that holds the middle of its top edge (where it is dragged from),
// since the screen may have shrunk or its scale grown since. None when no monitor holds that
// point (a monitor unplugged since), or elsewhere than X11.
std::optional<std::pair<int, int>> placeWithinWorkArea(int x, int y, int width, int height);

}  // namespace corvanto::appkit
