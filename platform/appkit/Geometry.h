#pragma once

#include <string_view>

namespace corvanto::appkit {

// AppKit's geometry in points (one point is one GTK logical pixel).
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
};

inline Rect makeRect(double x, double y, double width, double height) { return Rect{{x, y}, {width, height}}; }

// Red, green, blue and alpha, each from 0 to 1. A colour with a theme colour's name is looked up
// in the GTK theme where it is drawn, so that it follows the desktop's light or dark preference,
// as AppKit's system colours do; its alpha then scales the theme's, and its own red, green and
// blue stand in when the theme has no such colour.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  std::string_view themeColor = {};
  bool operator==(const Color&) const = default;

  static Color clear() { return {0, 0, 0, 0}; }
  // The window background of the theme: light in the default theme, dark in its dark variant.
  static Color windowBackground() { return {0xfa / 255.0, 0xfa / 255.0, 0xfa / 255.0, 1, "theme_bg_color"}; }
  // A hairline that stands out from the window background in light and in dark.
  static Color separator() { return {0, 0, 0, 0.14, "theme_fg_color"}; }
};

}  // namespace corvanto::appkit
