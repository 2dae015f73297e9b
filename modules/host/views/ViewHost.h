#pragma once

#include "ImageLoader.h"

#include "modules/host/ScriptViews.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/popovermenu.h>
#include <giomm/simpleactiongroup.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace corvanto::host::views {

class ScriptView;
class GenericView;
class CollectionView;

// The script's views over GTK: makes them by kind, keeps them by tag, applies the script's
// style sheet to the display, delivers right-button presses to the nearest handler and shows
// menus. Its root view is a generic view whose widget the owner puts into a window.
class ViewHost final : public ScriptViews {
 public:
  ViewHost();
  ~ViewHost() override;

  // The root view's widget, for the owner to place; it expands to fill what it is given. The
  // owner takes it out of its container before the host goes.
  Gtk::Widget& rootWidget();

  void setEventSink(EventSink sink) override;
  int rootView() const override { return rootTag_; }
  Result create(const std::string& kind, const Value& props) override;
  std::optional<std::string> set(int tag, const Value& props) override;
  std::optional<std::string> insert(int parent, int child, int index) override;
  std::optional<std::string> remove(int tag) override;
  Result command(int tag, const std::string& name, const Value& arguments) override;
  std::optional<std::string> setStyleSheet(const std::string& css) override;
  void showMenu(const Value& items, double x, double y, std::function<void(Value)> chosen) override;

  // For the views.
  void emit(int tag, const std::string& event, const Value& body);
  ImageLoader& images() { return images_; }
  GenericView& makeCell(CollectionView& grid);
  void dropCell(GenericView& cell);
  // Hands a left-button drag that went far enough to the window manager, which moves the
  // window with the pointer until the button is released.
  void beginWindowDrag(Gtk::GestureDrag& drag, Gtk::Widget& widget);
  // The view whose widget is this one or holds it; null outside the script's views.
  ScriptView* viewAt(Gtk::Widget* widget) const;

 private:
  struct Menu;

  ScriptView* find(int tag) const;
  ScriptView& add(std::unique_ptr<ScriptView> view);
  // Takes the view and everything under it out of the tree at once and destroys them once the
  // event being handled is over: a handler may remove the very view that called it.
  void discard(ScriptView& view);
  void sweep();
  void onRightButton(bool press, double x, double y);
  // The pointer's window point, origin at the window's lower left, y up.
  bool windowPoint(double rootX, double rootY, double& windowX, double& windowY);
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
  int rightPressTag_ = 0;
  std::unique_ptr<Menu> menu_;
  sigc::connection menuClosing_;
};

}  // namespace corvanto::host::views
