#pragma once

#include "Property.h"

#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/widget.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvanto::host::views {

class ViewServices;

// One view of the script: a GTK widget it owns, its place in the tree, the properties common
// to every kind (size, CSS classes, tooltip, cursor, press and hover handlers) and the handler
// properties the script set. Kinds derive and add their own properties.
class ScriptView {
 public:
  ScriptView(ViewServices& host, int tag, std::string kind, std::unique_ptr<Gtk::Widget> widget);
  virtual ~ScriptView();
  ScriptView(const ScriptView&) = delete;
  ScriptView& operator=(const ScriptView&) = delete;

  int tag() const { return tag_; }
  const std::string& kind() const { return kind_; }
  Gtk::Widget& widget() { return *widget_; }
  const Gtk::Widget& widget() const { return *widget_; }
  ScriptView* parent() const { return parent_; }
  const std::vector<ScriptView*>& children() const { return children_; }

  // Applies the script's properties in order; throws PropertyError at the first that does not fit.
  void apply(const Value& props);
  bool hasHandler(const std::string& name) const { return handlers_.count(name) != 0; }

  // Places the child at the index among this view's children (clamped); throws PropertyError
  // when this kind holds no children.
  void insertChild(ScriptView& child, size_t index);
  void removeChild(ScriptView& child);
  // A command of this kind ("focus" for every view); throws PropertyError when it has none.
  virtual Value command(const std::string& name, const Value& arguments);

  // What the view shows, for tests to read instead of pixels: tag, kind, CSS classes, whether
  // it is on screen, what its kind adds, and the views under it.
  Value describe() const;

  // Expands along the parent's main axis when the script set `grow`.
  void applyGrow();
  // Set by a parent that is not a container of the script (a grid's cell).
  void setParent(ScriptView* parent) { parent_ = parent; }

 protected:
  // One property; answers false when this kind has no property of that name. A null value
  // means the property's default.
  virtual bool applyProperty(const std::string& name, const Value& value);
  // The GTK side of holding children; the default holds none.
  virtual void attachChild(ScriptView& child, ScriptView* before);
  virtual void detachChild(ScriptView& child);
  // Where a child that grows takes the space: along this view's main axis.
  virtual Gtk::Orientation mainAxis() const { return Gtk::Orientation::VERTICAL; }
  // A child was placed in this view; kinds that align their children do it here.
  virtual void childPlaced(ScriptView&) {}
  // Adds what this kind shows to its description; the default adds the script's children.
  virtual void describeContent(Value& description) const;

  // A handler property: the script sends true while it holds a function, null or false after.
  void setHandler(const std::string& name, const Value& value);
  void emit(const std::string& event, const Value& body = Value());
  ViewServices& host() { return host_; }

 private:
  void ensurePointerControllers();

  ViewServices& host_;
  const int tag_;
  const std::string kind_;
  std::unique_ptr<Gtk::Widget> widget_;
  ScriptView* parent_ = nullptr;
  std::vector<ScriptView*> children_;
  std::set<std::string> handlers_;
  std::vector<std::string> classNames_;
  bool grow_ = false;
  Glib::RefPtr<Gtk::GestureClick> click_;
  Glib::RefPtr<Gtk::EventControllerMotion> motion_;
};

}  // namespace corvanto::host::views
