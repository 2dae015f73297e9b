#pragma once

#include "ImageLoader.h"
#include "ViewServices.h"

#include "modules/host/ScriptViews.h"

#include "platform/appkit/Event.h"
#include "platform/appkit/Responder.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvanto::appkit {
class View;
class Window;
}  // namespace corvanto::appkit

namespace corvanto::host::views {

class ScriptView;
class GenericView;
class RootHolder;
class CollectionView;

// The script's views over GTK: makes them by kind, keeps them by tag, applies the script's
// style sheet to the display, delivers right-button presses and keys to the nearest handler,
// drags the window and shows menus. Its root view is a generic view that fills the script root
// view of a window. In the responder chain it stands for the script's views: a key goes from
// the focused view up through its parents, and what none claims goes on from the script root
// view.
class ViewHost final : public ScriptViews, public ViewServices, public appkit::Responder {
 public:
  ViewHost();
  ~ViewHost() override;

  // Fills the script root view with the root view; the window's events reach the views from
  // then on. The root view leaves it when the host goes, unless it went first.
  void attachTo(appkit::View& scriptRootView);
  Gtk::Widget& rootWidget();

  void setEventSink(EventSink sink) override;
  int rootView() const override { return rootTag_; }
  ScriptView* view(int tag) const override { return find(tag); }
  Result create(const std::string& kind, const Value& props) override;
  std::optional<std::string> set(int tag, const Value& props) override;
  std::optional<std::string> insert(int parent, int child, int index) override;
  std::optional<std::string> remove(int tag) override;
  Result command(int tag, const std::string& name, const Value& arguments) override;
  std::optional<std::string> setStyleSheet(const std::string& css) override;
  void showMenu(const Value& items, double x, double y, std::function<void(Value)> chosen) override;

  void emit(int tag, const std::string& event, const Value& body) override;
  ImageLoader& images() override { return images_; }
  GenericView& makeCell(CollectionView& grid) override;
  void dropCell(GenericView& cell) override;
  void trackWindowDrag(GdkEvent* press) override;
  // The window the views are in, or null.
  appkit::Window* window() const;
  // The view whose widget is this one or holds it; null outside the script's views.
  ScriptView* viewAt(Gtk::Widget* widget) const;
  // The script's views from the root down, as ScriptView::describe tells each.
  Value describeTree() const;

  appkit::Responder* nextResponder() const override;
  void keyDown(const appkit::Event& event) override;
  void keyUp(const appkit::Event& event) override;
  void flagsChanged(const appkit::Event& event) override;

 private:
  struct Menu;

  ScriptView* find(int tag) const;
  ScriptView& add(std::unique_ptr<ScriptView> view);
  // Takes the view and everything under it out of the tree at once and destroys them once the
  // event being handled is over: a handler may remove the very view that called it.
  void discard(ScriptView& view);
  void sweep();
  void onRightButton(bool press, double x, double y);
  // The script view with the keyboard focus, or null.
  ScriptView* focusedView() const;
  // Offers a key press or release to the focused view and its parents: answers whether one of
  // their handlers claimed it.
  bool offerKey(const appkit::Event& event);
  void closeMenu();

  int nextTag_ = 1;
  int rootTag_ = 0;
  EventSink sink_;
  ImageLoader images_;
  std::unordered_map<int, std::unique_ptr<ScriptView>> views_;
  std::unordered_map<const Gtk::Widget*, ScriptView*> byWidget_;
  std::vector<std::unique_ptr<ScriptView>> discarded_;
  sigc::connection sweep_;
  Glib::RefPtr<Gtk::CssProvider> styleSheet_;
  Glib::RefPtr<Gtk::GestureClick> rightButton_;
  appkit::View* scriptRootView_ = nullptr;
  RootHolder* holder_ = nullptr;
  int rightPressTag_ = 0;
  // The last press that may start a window drag, for telling a double click; where it was on
  // the surface.
  std::optional<guint32> lastDragPress_;
  appkit::Point lastDragPoint_;
  std::unique_ptr<Menu> menu_;
  sigc::connection menuClosing_;
};

}  // namespace corvanto::host::views
