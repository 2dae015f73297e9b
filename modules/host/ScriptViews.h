#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace corvanto::host {

using foundation::Value;

// The script's views as the script host drives them: retained views named by their tag, built
// and changed from `host.ui`, and the events they raise. The host knows no toolkit; the views
// library implements this over GTK. Main thread only.
class ScriptViews {
 public:
  // A view raised an event: its tag, the handler's property name ("onPress", ...) and the body.
  // "onBindCell" carries {cell, index}, the cell being a view the grid made; "release" (no body)
  // says the view is gone and its tag will not come back.
  using EventSink = std::function<void(int tag, const std::string& event, const Value& body)>;
  // Either the value asked for or why the call was refused (a TypeError for the script).
  using Result = std::variant<Value, std::string>;

  virtual ~ScriptViews() = default;

  virtual void setEventSink(EventSink sink) = 0;
  // The tag of the root view, which fills the window.
  virtual int rootView() const = 0;
  // Answers the new view's tag.
  virtual Result create(const std::string& kind, const Value& props) = 0;
  virtual std::optional<std::string> set(int tag, const Value& props) = 0;
  // Moves the child under the parent at the index (-1: at the end).
  virtual std::optional<std::string> insert(int parent, int child, int index) = 0;
  // Takes the view out of its parent and destroys it with everything under it.
  virtual std::optional<std::string> remove(int tag) = 0;
  // A command of one kind of view ("scrollTo" of a grid, "focus"), with its arguments.
  virtual Result command(int tag, const std::string& name, const Value& arguments) = 0;
  virtual std::optional<std::string> setStyleSheet(const std::string& css) = 0;
  // A menu of {id, title[, enabled]} items at a window point (origin at the lower left, as in a
  // right-click body); `chosen` gets the chosen item's id, or null when it was dismissed.
  virtual void showMenu(const Value& items, double x, double y, std::function<void(Value)> chosen) = 0;
};

}  // namespace corvanto::host
