#pragma once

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

 private:
  std::function<void()> changed_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
};

}  // namespace corvanto::appkit
