/*
 * Passes GTK's measuring and allocation through to one borrowed child and reports the holder's own
 * size when it changes. The child is not owned: setChild and the destructor both let go of it
 * through removeChild.
 */
#include "RootHolder.h"

namespace corvanto::host::views {

RootHolder::RootHolder(std::function<void(int, int)> sizeChanged) : sizeChanged_(std::move(sizeChanged)) {}

RootHolder::~RootHolder() { removeChild(); }

void RootHolder::setChild(Gtk::Widget& child) {
  removeChild();
  child_ = &child;
  child.set_parent(*this);
}

void RootHolder::removeChild() {
  // A child that has since moved to another parent is left there. The pointer is read here, so the
  // child must be alive or removed earlier.
  if (child_ && child_->get_parent() == this) child_->unparent();
  child_ = nullptr;
}

Gtk::SizeRequestMode RootHolder::get_request_mode_vfunc() const {
  return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void RootHolder::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                               int& minimumBaseline, int& naturalBaseline) const {
  minimum = natural = 0;
  // GTK reads -1 as having no baseline.
  minimumBaseline = naturalBaseline = -1;
  if (child_ && child_->get_visible()) {
    child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  }
}

void RootHolder::size_allocate_vfunc(int width, int height, int baseline) {
  if (child_ && child_->get_visible()) child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  // The fields start at -1, so the first allocation is reported even when it is 0 by 0.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (sizeChanged_) sizeChanged_(width, height);
}

}  // namespace corvanto::host::views
