#pragma once

#include "Geometry.h"
#include "Layer.h"
#include "Responder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Gtk {
class Snapshot;
class Widget;
}  // namespace Gtk

namespace corvanto::appkit {

class ViewController;
class ViewWidget;
class Window;

// AppKit's autoresizing mask bits.
namespace AutoresizingMask {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t MinXMargin = 1;
constexpr std::uint32_t WidthSizable = 2;
constexpr std::uint32_t MaxXMargin = 4;
constexpr std::uint32_t MinYMargin = 8;
constexpr std::uint32_t HeightSizable = 16;
constexpr std::uint32_t MaxYMargin = 32;
}  // namespace AutoresizingMask

enum class WindowOrdering { Below = -1, Above = 1 };

// A rectangle of a window with AppKit's geometry: a frame in its superview's coordinates,
// subviews in drawing order (the last on top), autoresizing, an optional backing layer.
// Unflipped views have their origin at the lower left, y up; flipped views at the upper left.
//
// The model needs no display: the GTK widget that shows the view is made on the first call of
// widget(), with those of its subviews, and follows the model from then on. A superview owns
// its subviews.
class View : public Responder {
 public:
  View();
  explicit View(Rect frame);
  ~View() override;

  Rect frame() const { return frame_; }
  void setFrame(Rect frame);
  void setFrameSize(Size size);
  void setFrameOrigin(Point origin);
  Rect bounds() const { return Rect{{0, 0}, frame_.size}; }

  View* superview() const { return superview_; }
  std::vector<View*> subviews() const;
  // Adds on top of the other subviews, or next to `relativeTo` (absent: at the top for Above,
  // at the bottom for Below). A view that is already a subview here moves to the new place.
  View* addSubview(std::unique_ptr<View> view);
  View* addSubview(std::unique_ptr<View> view, WindowOrdering place, View* relativeTo);
  void moveSubview(View* subview, WindowOrdering place, View* relativeTo);
  // Hands the view back to the caller; null when it has no superview.
  std::unique_ptr<View> removeFromSuperview();

  std::uint32_t autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(std::uint32_t mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }
  // AppKit's rules: the change of the superview's width (height) is shared among the flexible
  // parts of the axis (left margin, width, right margin) in proportion to their current sizes,
  // equally when they are all zero; with none flexible the view keeps its place.
  virtual void resizeWithOldSuperviewSize(Size oldSize);
  virtual void resizeSubviewsWithOldSize(Size oldSize);

  virtual bool isFlipped() const { return false; }

  bool wantsLayer() const { return layer_ != nullptr; }
  void setWantsLayer(bool wants);
  Layer* layer() const { return layer_.get(); }

  // Painted over the whole bounds (clipped by the layer) before anything else of the view.
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);

  // Called at every draw of the view, before its content and subviews are drawn; a subclass
  // may draw with currentSnapshot().
  virtual void drawRect(const Rect& dirtyRect);
  void setNeedsDisplay();

  // Points between this view's coordinates and another view's of the same window; a null
  // view means the window's coordinates (origin at the content's lower left, y up).
  Point convertPointToView(Point point, const View* view) const;
  Point convertPointFromView(Point point, const View* view) const;

  // The window the view is in, through its superviews; null when it is in none.
  Window* window() const;
  // The controller whose view this is, when there is one.
  ViewController* viewController() const { return viewController_; }
  Responder* nextResponder() const override;

  // The GTK widget that shows the view; made on the first call (GTK must be initialised).
  Gtk::Widget& widget();
  bool hasWidget() const { return widget_ != nullptr; }
  // A GTK widget that fills the bounds, drawn below the subviews: how GTK content (labels,
  // boxes laid out by GTK) goes into a view. The view takes it over; null removes it.
  void setContentWidget(std::unique_ptr<Gtk::Widget> content);
  Gtk::Widget* contentWidget() const { return contentWidget_.get(); }
  // Where the keys this view receives go first, for content with responders of its own (the
  // script's views): it passes what it leaves to this view's next responder. Null: none.
  void setContentResponder(Responder* responder) { contentResponder_ = responder; }
  void keyDown(const Event& event) override;
  void keyUp(const Event& event) override;
  void flagsChanged(const Event& event) override;
  // The view whose widget is `widget` or holds it, or null.
  static View* viewOfWidget(Gtk::Widget* widget);

 protected:
  // The snapshot being drawn; valid only within drawRect.
  Gtk::Snapshot* currentSnapshot() const { return currentSnapshot_; }

 private:
  friend class ViewController;
  friend class ViewWidget;
  friend class Window;

  std::size_t indexOf(const View* subview) const;
  void insertSubviewAt(std::unique_ptr<View> view, std::size_t index);
  void placeSubviewWidget(View* subview);
  // The origin of the frame in the GTK coordinates of the superview (y down).
  Point widgetOrigin() const;
  void draw(Gtk::Snapshot& snapshot);
  void layoutChanged();

  Rect frame_;
  View* superview_ = nullptr;
  Responder* contentResponder_ = nullptr;
  std::vector<std::unique_ptr<View>> subviews_;
  std::uint32_t autoresizingMask_ = AutoresizingMask::None;
  bool autoresizesSubviews_ = true;
  std::unique_ptr<Layer> layer_;
  std::optional<Color> backgroundColor_;
  ViewController* viewController_ = nullptr;
  Window* window_ = nullptr;  // set on a window's content view
  std::unique_ptr<ViewWidget> widget_;
  std::unique_ptr<Gtk::Widget> contentWidget_;
  Gtk::Snapshot* currentSnapshot_ = nullptr;
};

}  // namespace corvanto::appkit
