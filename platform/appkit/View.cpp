/*
 * Keeps a tree of views with AppKit geometry and, once a widget is asked for, mirrors it in a tree
 * of GTK widgets. A frame change flows down through autoresizing and then queues an allocation of
 * the superview's widget, where frames are converted to GTK's y-down coordinates. Drawing comes
 * back from the widget to View::draw. Both trees share one order, so whatever changes subviews_
 * must keep the sibling widgets in step with it. Point conversion between views goes through
 * window coordinates.
 */
#include "View.h"

#include "ThemeColor.h"
#include "ViewController.h"
#include "Window.h"

#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvanto::appkit {

// Shows a View: lays its children out at their frames and draws the view's layer, background
// and draw hook below them.
class ViewWidget : public Gtk::Widget {
 public:
  explicit ViewWidget(View& owner) : owner_(owner) {}
  // GTK expects a widget to have no children left when it is finalized. Those still attached are
  // only detached here, because the View objects own them.
  ~ViewWidget() override {
    while (Gtk::Widget* child = get_first_child()) child->unparent();
  }

  View& owner() const { return owner_; }
  bool allocating() const { return allocating_; }

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    const Size size = owner_.frame().size;
    // A minimum of 0 lets GTK allocate less than the frame, so the frame does not keep the window
    // from shrinking; Window::setContentMinSize sets a lower limit with a size request.
    minimum = 0;
    natural = static_cast<int>(std::lround(orientation == Gtk::Orientation::HORIZONTAL ? size.width : size.height));
    minimumBaseline = naturalBaseline = -1;
  }

  void size_allocate_vfunc(int width, int height, int) override {
    // While this is set, layoutChanged queues no further allocation of this widget. The resize
    // below moves the subviews, and the loop reads their new frames in this same pass.
    allocating_ = true;
    // A window's content view takes the size the window gives it.
    if (owner_.superview() == nullptr) owner_.setFrameSize({double(width), double(height)});
    if (owner_.contentWidget_) owner_.contentWidget_->size_allocate(Gtk::Allocation(0, 0, width, height), -1);
    for (const auto& subview : owner_.subviews_) {
      if (!subview->widget_) continue;
      const Point origin = subview->widgetOrigin();
      const Size size = subview->frame().size;
      subview->widget_->size_allocate(
          Gtk::Allocation(int(std::lround(origin.x)), int(std::lround(origin.y)), int(std::lround(size.width)),
                          int(std::lround(size.height))),
          -1);
    }
    allocating_ = false;
  }

  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override { owner_.draw(*snapshot.get()); }

 private:
  View& owner_;
  bool allocating_ = false;
};

namespace {

// Shares `delta` among the flexible parts of one axis, as AppKit does.
void resizeAxis(double delta, double superviewLength, bool flexibleMin, bool flexibleSize, bool flexibleMax,
                double& origin, double& length) {
  if (delta == 0 || !(flexibleMin || flexibleSize || flexibleMax)) return;
  const double maxMargin = superviewLength - origin - length;
  double total = 0;
  int flexible = 0;
  if (flexibleMin) total += origin, ++flexible;
  if (flexibleSize) total += length, ++flexible;
  if (flexibleMax) total += maxMargin, ++flexible;
  // With a superview growing from 200 to 290, an origin of 20, a length of 120 and a far margin of
  // 60, flexible size and far margin give a total of 180: the length gains 90 * 120 / 180 = 60.
  // The far margin's 30 is not stored, as it follows from origin and length. A total of 0 would
  // divide by zero, hence the equal split.
  auto share = [&](double part) { return total != 0 ? delta * part / total : delta / flexible; };
  const double originShare = flexibleMin ? share(origin) : 0;
  const double lengthShare = flexibleSize ? share(length) : 0;
  origin += originShare;
  // Shrinking can ask for more than the length has, so it stops at 0.
  length = std::max(0.0, length + lengthShare);
}

}  // namespace

View::View() = default;

View::View(Rect frame) : frame_(frame) {}

View::~View() {
  // Widgets go first, children before parents, while every View they point to still exists.
  if (widget_ && widget_->get_parent()) widget_->unparent();
  // Each subview's destructor detaches its widget from widget_, which therefore has to exist until
  // the list is empty.
  subviews_.clear();
  if (contentWidget_ && contentWidget_->get_parent()) contentWidget_->unparent();
  widget_.reset();
}

void View::setFrame(Rect frame) {
  const Size oldSize = frame_.size;
  if (frame == frame_) return;
  // Stored before the subviews are resized, because they read the new size from this frame and get
  // the old one as an argument. A pure move leaves them alone, since their frames are relative to
  // this view.
  frame_ = frame;
  if (oldSize != frame.size && autoresizesSubviews_) resizeSubviewsWithOldSize(oldSize);
  layoutChanged();
}

void View::setFrameSize(Size size) { setFrame(Rect{frame_.origin, size}); }

void View::setFrameOrigin(Point origin) { setFrame(Rect{origin, frame_.size}); }

std::vector<View*> View::subviews() const {
  std::vector<View*> views;
  for (const auto& subview : subviews_) views.push_back(subview.get());
  return views;
}

// Returns subviews_.size() for a view that is not in the list, so callers check superview_ before
// they use the result as a position.
std::size_t View::indexOf(const View* subview) const {
  for (std::size_t i = 0; i < subviews_.size(); ++i) {
    if (subviews_[i].get() == subview) return i;
  }
  return subviews_.size();
}

View* View::addSubview(std::unique_ptr<View> view) {
  return addSubview(std::move(view), WindowOrdering::Above, nullptr);
}

View* View::addSubview(std::unique_ptr<View> view, WindowOrdering place, View* relativeTo) {
  if (!view || view.get() == this) throw std::invalid_argument("a view cannot be its own subview");
  // A view still in a tree is owned by its old superview as well as by `view`. Releasing the
  // pointer that removal returns leaves `view` the single owner instead of deleting the view.
  if (view->superview_) view->removeFromSuperview().release();
  // Worked out after the removal, which shifts later positions when the old superview is this
  // view: placing A above C in [A, B, C] leaves [B, C] and gives index 2.
  std::size_t index = place == WindowOrdering::Above ? subviews_.size() : 0;
  if (relativeTo && relativeTo->superview_ == this) {
    index = indexOf(relativeTo) + (place == WindowOrdering::Above ? 1 : 0);
  }
  View* added = view.get();
  insertSubviewAt(std::move(view), index);
  return added;
}

void View::moveSubview(View* subview, WindowOrdering place, View* relativeTo) {
  if (subview == nullptr || subview->superview_ != this || subview == relativeTo) return;
  const std::size_t from = indexOf(subview);
  std::unique_ptr<View> owned = std::move(subviews_[from]);
  // The subview leaves the list before its new index is worked out, for the same shift of
  // positions as in addSubview. Its superview_ and its widget's parent stay as they are; only the
  // order changes.
  subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(from));
  std::size_t index = place == WindowOrdering::Above ? subviews_.size() : 0;
  if (relativeTo && relativeTo->superview_ == this) {
    index = indexOf(relativeTo) + (place == WindowOrdering::Above ? 1 : 0);
  }
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
  if (widget_) placeSubviewWidget(subview);
  setNeedsDisplay();
}

void View::insertSubviewAt(std::unique_ptr<View> view, std::size_t index) {
  View* added = view.get();
  added->superview_ = this;
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(view));
  if (widget_) placeSubviewWidget(added);
  layoutChanged();
  setNeedsDisplay();
}

// Puts the subview's widget right behind that of the subview below it, or behind the content
// widget when it is the lowest. Called after subviews_ has its new order, since the neighbour is
// read from there.
void View::placeSubviewWidget(View* subview) {
  Gtk::Widget& child = subview->widget();
  const std::size_t index = indexOf(subview);
  Gtk::Widget* previous = index > 0 ? &subviews_[index - 1]->widget() : contentWidget_.get();
  if (previous) {
    child.insert_after(*widget_, *previous);
  } else {
    child.insert_at_start(*widget_);
  }
  widget_->queue_allocate();
}

std::unique_ptr<View> View::removeFromSuperview() {
  if (!superview_) return nullptr;
  View* parent = superview_;
  const std::size_t index = parent->indexOf(this);
  // Ownership leaves the parent's list before the erase, which would otherwise delete this view.
  // The widget is detached but kept, so it can go under another superview; a caller that drops the
  // result destroys the view.
  std::unique_ptr<View> owned = std::move(parent->subviews_[index]);
  parent->subviews_.erase(parent->subviews_.begin() + static_cast<std::ptrdiff_t>(index));
  superview_ = nullptr;
  if (widget_ && widget_->get_parent()) widget_->unparent();
  parent->setNeedsDisplay();
  return owned;
}

void View::resizeWithOldSuperviewSize(Size oldSize) {
  if (!superview_) return;
  const Size newSize = superview_->frame_.size;
  // Both axes change a copy, so that one setFrame call passes the whole change on to this view's
  // own subviews.
  Rect frame = frame_;
  const std::uint32_t mask = autoresizingMask_;
  resizeAxis(newSize.width - oldSize.width, oldSize.width, mask & AutoresizingMask::MinXMargin,
             mask & AutoresizingMask::WidthSizable, mask & AutoresizingMask::MaxXMargin, frame.origin.x,
             frame.size.width);
  resizeAxis(newSize.height - oldSize.height, oldSize.height, mask & AutoresizingMask::MinYMargin,
             mask & AutoresizingMask::HeightSizable, mask & AutoresizingMask::MaxYMargin, frame.origin.y,
             frame.size.height);
  setFrame(frame);
}

void View::resizeSubviewsWithOldSize(Size oldSize) {
  for (const auto& subview : subviews_) subview->resizeWithOldSuperviewSize(oldSize);
}

void View::setWantsLayer(bool wants) {
  if (wants == wantsLayer()) return;
  // The layer belongs to this view, so the `this` in its callback stays valid. Turning the layer
  // off discards its radius, clip and border, and turning it on again starts from the defaults.
  layer_ = wants ? std::make_unique<Layer>([this] { setNeedsDisplay(); }) : nullptr;
  setNeedsDisplay();
}

void View::setBackgroundColor(std::optional<Color> color) {
  backgroundColor_ = color;
  setNeedsDisplay();
}

void View::drawRect(const Rect&) {}

void View::setNeedsDisplay() {
  if (widget_) widget_->queue_draw();
}

void View::layoutChanged() {
  // A widget's place is given by its parent, so the superview's widget is the one to allocate
  // again. A root view has none and gets its size from the window.
  if (superview_ && superview_->widget_ && !superview_->widget_->allocating()) superview_->widget_->queue_allocate();
}

Point View::widgetOrigin() const {
  if (!superview_ || superview_->isFlipped()) return frame_.origin;
  // With a superview 100 high, a frame at y 10 with height 20 starts 100 - 10 - 20 = 70 below the
  // top.
  return {frame_.origin.x, superview_->frame_.size.height - frame_.origin.y - frame_.size.height};
}

namespace {

// A point of `view` in window coordinates.
Point toWindow(const View* view, Point point) {
  while (true) {
    const Rect frame = view->frame();
    // Each step measures from the view's bottom, then converts to the superview's own axis. An
    // unflipped view 30 high at y 20 in a flipped superview 100 high takes y 5 to 20 + 30 - 5 =
    // 45, and the next step turns that into 55 from the bottom. The root's own origin is not
    // added.
    const double fromBottom = view->isFlipped() ? frame.size.height - point.y : point.y;
    const View* superview = view->superview();
    if (!superview) return {point.x, fromBottom};
    point.x += frame.origin.x;
    point.y = superview->isFlipped() ? frame.origin.y + frame.size.height - fromBottom : frame.origin.y + fromBottom;
    view = superview;
  }
}

Point fromWindow(const View* view, Point point) {
  const Rect frame = view->frame();
  double fromBottom = point.y;
  if (const View* superview = view->superview()) {
    // The inverse of toWindow: it recurses to the root first and subtracts the origins on the way
    // back, so that the 55 of the example there becomes 45 in the superview and 5 in the view.
    point = fromWindow(superview, point);
    point.x -= frame.origin.x;
    fromBottom = superview->isFlipped() ? frame.origin.y + frame.size.height - point.y : point.y - frame.origin.y;
  }
  return {point.x, view->isFlipped() ? frame.size.height - fromBottom : fromBottom};
}

}  // namespace

Point View::convertPointToView(Point point, const View* view) const {
  const Point inWindow = toWindow(this, point);
  return view ? fromWindow(view, inWindow) : inWindow;
}

Point View::convertPointFromView(Point point, const View* view) const {
  const Point inWindow = view ? toWindow(view, point) : point;
  return fromWindow(this, inWindow);
}

Window* View::window() const {
  const View* view = this;
  while (view->superview_) view = view->superview_;
  return view->window_;
}

Responder* View::nextResponder() const {
  // The controller comes between its view and the superview. A root view outside a window returns
  // null, which ends the chain.
  if (viewController_) return viewController_;
  if (superview_) return superview_;
  return window_;
}

void View::keyDown(const Event& event) {
  if (contentResponder_) contentResponder_->keyDown(event);
  else Responder::keyDown(event);
}

void View::keyUp(const Event& event) {
  if (contentResponder_) contentResponder_->keyUp(event);
  else Responder::keyUp(event);
}

void View::flagsChanged(const Event& event) {
  if (contentResponder_) contentResponder_->flagsChanged(event);
  else Responder::flagsChanged(event);
}

Gtk::Widget& View::widget() {
  if (!widget_) {
    widget_ = std::make_unique<ViewWidget>(*this);
    if (contentWidget_) contentWidget_->insert_at_start(*widget_);
    // set_parent appends as the last child, so going through the list in order puts the subviews'
    // widgets after the content widget and in drawing order.
    for (const auto& subview : subviews_) subview->widget().set_parent(*widget_);
  }
  return *widget_;
}

void View::setContentWidget(std::unique_ptr<Gtk::Widget> content) {
  // The old widget has to leave its parent before the assignment below destroys it. With no
  // widget_ yet, widget() attaches the new content later.
  if (contentWidget_ && contentWidget_->get_parent()) contentWidget_->unparent();
  contentWidget_ = std::move(content);
  if (contentWidget_ && widget_) {
    contentWidget_->insert_at_start(*widget_);
    widget_->queue_allocate();
  }
}

View* View::viewOfWidget(Gtk::Widget* widget) {
  for (; widget; widget = widget->get_parent()) {
    if (auto* viewWidget = dynamic_cast<ViewWidget*>(widget)) return &viewWidget->owner();
  }
  return nullptr;
}

void View::draw(Gtk::Snapshot& snapshot) {
  GtkSnapshot* raw = snapshot.gobj();
  graphene_rect_t area;
  graphene_rect_init(&area, 0, 0, float(widget_->get_width()), float(widget_->get_height()));
  // Read once, so that the pop at the end matches the push even when drawRect changes the layer.
  const bool clips = layer_ && layer_->masksToBounds();
  if (clips) {
    GskRoundedRect rounded;
    gsk_rounded_rect_init_from_rect(&rounded, &area, float(layer_->cornerRadius()));
    gtk_snapshot_push_rounded_clip(raw, &rounded);
  }
  if (backgroundColor_) {
    const GdkRGBA color = resolvedColor(*backgroundColor_, *widget_);
    gtk_snapshot_append_color(raw, &color, &area);
  }
  currentSnapshot_ = &snapshot;
  drawRect(bounds());
  currentSnapshot_ = nullptr;
  // The hook may have changed what the subviews draw; read the list after it.
  if (contentWidget_) gtk_widget_snapshot_child(widget_->gobj(), contentWidget_->gobj(), raw);
  for (const auto& subview : subviews_) {
    if (subview->widget_) gtk_widget_snapshot_child(widget_->gobj(), subview->widget_->gobj(), raw);
  }
  if (layer_ && layer_->borderWidth() > 0) {
    GskRoundedRect outline;
    gsk_rounded_rect_init_from_rect(&outline, &area, float(layer_->cornerRadius()));
    const float width = float(layer_->borderWidth());
    const float widths[4] = {width, width, width, width};
    const GdkRGBA color = resolvedColor(layer_->borderColor(), *widget_);
    const GdkRGBA colors[4] = {color, color, color, color};
    gtk_snapshot_append_border(raw, &outline, widths, colors);
  }
  if (clips) gtk_snapshot_pop(raw);
}

}  // namespace corvanto::appkit
