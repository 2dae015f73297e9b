#pragma once

#include "Geometry.h"

#include <functional>

namespace corvanto::appkit {

// The backing layer of a view: what the view applies when it draws. Changing a value asks the
// view for a new draw.
class Layer {
 public:
  explicit Layer(std::function<void()> changed) : changed_(std::move(changed)) {}

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    changed_();
  }

  // Clips the view's drawing and its subviews to its bounds, rounded by the corner radius.
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) {
    if (masks == masksToBounds_) return;
    masksToBounds_ = masks;
    changed_();
  }

  // A line along the inside of the bounds, rounded by the corner radius, drawn over the subviews.
  double borderWidth() const { return borderWidth_; }
  const Color& borderColor() const { return borderColor_; }
  void setBorder(double width, const Color& color) {
    if (width == borderWidth_ && color == borderColor_) return;
    borderWidth_ = width;
    borderColor_ = color;
    changed_();
  }

 private:
  std::function<void()> changed_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::clear();
};

}  // namespace corvanto::appkit
