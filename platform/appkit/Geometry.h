#pragma once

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

// Red, green, blue and alpha, each from 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  bool operator==(const Color&) const = default;

  static Color clear() { return {0, 0, 0, 0}; }
  // The light window background of the desktop's default theme.
  static Color windowBackground() { return {0xfa / 255.0, 0xfa / 255.0, 0xfa / 255.0, 1}; }
};

}  // namespace corvanto::appkit
