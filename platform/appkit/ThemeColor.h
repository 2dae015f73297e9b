#pragma once

#include "Geometry.h"

#include <gdk/gdk.h>

#include <string>

namespace Gtk {
class Widget;
}

namespace corvanto::appkit {

// A colour as it is drawn on `widget`: a theme colour looked up in the widget's style.
GdkRGBA resolvedColor(const Color& color, Gtk::Widget& widget);

// A colour in GTK's CSS, with its alpha replaced by `alpha`: a theme colour by its name, so that
// the style sheet follows the theme by itself.
std::string cssColor(const Color& color, double alpha);

}  // namespace corvanto::appkit
