#pragma once

#include "KeyConversion.h"
#include "ScriptView.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

namespace corvanto::host::views {

// The script's plain view: a box that lays its children out in a row or a column, with the
// right-button handlers, the window-drag switch and the key settings; the root view tells its
// size as the window changes it.
class GenericView final : public ScriptView {
 public:
  GenericView(ViewServices& host, int tag);
  ~GenericView() override;

  // The root view's new size, for "onResize".
  void tellSize(int width, int height);

  const ValidKeys& validKeysDown() const { return validKeysDown_; }
  const ValidKeys& validKeysUp() const { return validKeysUp_; }
  bool focusable() const { return focusable_; }
  bool dragsWindow() const { return dragsWindow_; }

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;
  void attachChild(ScriptView& child, ScriptView* before) override;
  void detachChild(ScriptView& child) override;
  Gtk::Orientation mainAxis() const override { return box_.get_orientation(); }
  void childPlaced(ScriptView& child) override;

 private:
  void alignChild(ScriptView& child);
  void ensureDragGesture();

  Gtk::Box& box_;
  Gtk::Align align_ = Gtk::Align::FILL;
  ValidKeys validKeysDown_;
  ValidKeys validKeysUp_;
  bool focusable_ = false;
  // A button keeps the focus where it was when clicked: Return still acts on the grid.
  bool focusOnClick_ = true;
  bool dragsWindow_ = false;
  sigc::connection sizeReport_;
  Glib::RefPtr<Gtk::GestureClick> drag_;
  Glib::RefPtr<Gtk::GestureClick> focusClick_;
};

}  // namespace corvanto::host::views

namespace corvanto::host::views {

// The first view, from this one up through its superviews, that is a generic view with
// onRightMouseDown (onRightMouseUp) set; null when there is none.
GenericView* fetchTheSuperViewResponseRightMouseDown(ScriptView* view);
GenericView* fetchTheSuperViewResponseRightMouseUp(ScriptView* view);

}  // namespace corvanto::host::views
