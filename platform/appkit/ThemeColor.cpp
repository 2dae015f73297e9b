/*
 * Turns a Color into a form GTK can draw with, either an RGBA value looked up in the widget's
 * theme at draw time or a CSS expression that the style sheet resolves itself.
 */
#include "ThemeColor.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvanto::appkit {

namespace {

std::string number(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

GdkRGBA resolvedColor(const Color& color, Gtk::Widget& widget) {
  GdkRGBA rgba{float(color.red), float(color.green), float(color.blue), float(color.alpha)};
  if (color.themeColor.empty()) return rgba;
  GdkRGBA themed;
  // GTK 4.8 has no other lookup of a named theme colour.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const bool found =
      gtk_style_context_lookup_color(gtk_widget_get_style_context(widget.gobj()), std::string(color.themeColor).c_str(), &themed);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!found) return rgba;
  themed.alpha *= float(color.alpha);
  return themed;
}

std::string cssColor(const Color& color, double alpha) {
  if (!color.themeColor.empty()) return "alpha(@" + std::string(color.themeColor) + ", " + number(alpha) + ")";
  // Clamped before scaling, so that 1.2 gives 255 and 0.5 gives 128.
  auto byte = [](double component) { return std::to_string(int(std::lround(std::clamp(component, 0.0, 1.0) * 255))); };
  return "rgba(" + byte(color.red) + "," + byte(color.green) + "," + byte(color.blue) + "," + number(alpha) + ")";
}

}  // namespace corvanto::appkit
