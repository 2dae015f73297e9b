#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace corvanto::host::views {

// Holds the root view's widget in the script root view and gives it the whole size it is
// given, telling each new size: a box would lay its child out through its layout manager and
// never hear of its own allocation.
class RootHolder final : public Gtk::Widget {
 public:
  explicit RootHolder(std::function<void(int width, int height)> sizeChanged);
  ~RootHolder() override;

  void setChild(Gtk::Widget& child);
  void removeChild();
  Gtk::Widget* child() const { return child_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  std::function<void(int, int)> sizeChanged_;
  Gtk::Widget* child_ = nullptr;
  int width_ = -1, height_ = -1;
};

}  // namespace corvanto::host::views
