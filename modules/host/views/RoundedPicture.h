#pragma once

#include <gtkmm/picture.h>
#include <gtkmm/widget.h>

#include <functional>

namespace corvanto::host::views {

// An image view's widget: a Gtk::Picture inside a widget of our own. GtkPicture is a final type,
// so a C++ subclass of it never has its drawing or layout overrides called; the holder does the
// rounding, the layout and the allocation report around it.
class RoundedPicture final : public Gtk::Widget {
 public:
  RoundedPicture();
  ~RoundedPicture() override;

  Gtk::Picture& picture() { return picture_; }

  double radius = 0;
  // A cover picture fills whatever box it gets, so the picture's own size must not move the
  // layout when it arrives.
  bool cover = false;
  std::function<void()> allocated;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  Gtk::Picture picture_;
};

}  // namespace corvanto::host::views
