#include "ViewHost.h"


#include "CollectionView.h"
#include "GenericView.h"
#include "IconView.h"
#include "ImageView.h"
#include "InputView.h"
#include "ProgressView.h"
#include "RootHolder.h"
#include "ScrollView.h"
#include "SpinnerView.h"
#include "SwitchView.h"
#include "TextView.h"

#include "platform/appkit/View.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/Log.h"

#include <gtkmm/box.h>
#include <giomm/menu.h>
#include <glibmm/main.h>
#include <gtkmm/native.h>
#include <gtkmm/root.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>

namespace corvanto::host::views {
namespace {

using Factory = std::function<std::unique_ptr<ScriptView>(ViewHost&, int)>;

template <typename Kind>
Factory factory() {
  return [](ViewHost& host, int tag) { return std::make_unique<Kind>(host, tag); };
}

const std::unordered_map<std::string, Factory>& kinds() {
  static const std::unordered_map<std::string, Factory> table = {
      {"view", factory<GenericView>()},         {"text", factory<TextView>()},
      {"image", factory<ImageView>()},          {"scroll", factory<ScrollView>()},
      {"grid", factory<CollectionView>()},      {"input", factory<InputView>()},
      {"switch", factory<SwitchView>()},        {"progress", factory<ProgressView>()},
      {"spinner", factory<SpinnerView>()},      {"icon", factory<IconView>()},
  };
  return table;
}

// The nearest view, from this one up through its ancestors, that is a generic view with the
// handler set.
GenericView* nearestWithHandler(ScriptView* view, const char* handler) {
  for (; view; view = view->parent()) {
    auto* generic = dynamic_cast<GenericView*>(view);
    if (generic && generic->hasHandler(handler)) return generic;
  }
  return nullptr;
}

}  // namespace

GenericView* fetchTheSuperViewResponseRightMouseDown(ScriptView* view) {
  return nearestWithHandler(view, "onRightMouseDown");
}

GenericView* fetchTheSuperViewResponseRightMouseUp(ScriptView* view) {
  return nearestWithHandler(view, "onRightMouseUp");
}

// A menu on screen: its popover, the actions of its items, and what the script waits for.
struct ViewHost::Menu {
  std::unique_ptr<Gtk::PopoverMenu> popover;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  std::function<void(Value)> chosen;
  Value choice;
};

ViewHost::ViewHost() {
  ScriptView& root = add(std::make_unique<GenericView>(*this, nextTag_++));
  rootTag_ = root.tag();
  root.widget().set_hexpand(true);
  root.widget().set_vexpand(true);

  // Right-button presses of the whole tree are caught here, before any widget's own
  // handling: they go to the script's handlers only, never to a context menu.
  rightButton_ = Gtk::GestureClick::create();
  rightButton_->set_button(GDK_BUTTON_SECONDARY);
  rightButton_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  rightButton_->signal_pressed().connect([this](int, double x, double y) { onRightButton(true, x, y); });
  rightButton_->signal_released().connect([this](int, double x, double y) { onRightButton(false, x, y); });
  root.widget().add_controller(rightButton_);
}

void ViewHost::attachTo(appkit::View& scriptRootView) {
  scriptRootView_ = &scriptRootView;
  // The root view's widget stays this host's; the holder is the script root view's.
  auto holder = std::make_unique<RootHolder>([this](int width, int height) {
    if (auto* root = dynamic_cast<GenericView*>(find(rootTag_))) root->tellSize(width, height);
  });
  holder->setChild(rootWidget());
  holder_ = holder.get();
  scriptRootView.setContentWidget(std::move(holder));
  scriptRootView.setContentResponder(this);
}

appkit::Window* ViewHost::window() const { return scriptRootView_ ? scriptRootView_->window() : nullptr; }

ViewHost::~ViewHost() {
  closeMenu();
  menuClosing_.disconnect();
  sink_ = nullptr;
  if (ScriptView* root = find(rootTag_)) {
    // The holder is gone already when the script root view went first.
    if (holder_ && root->widget().get_parent() == holder_) {
      holder_->removeChild();
      scriptRootView_->setContentResponder(nullptr);
    }
    discard(*root);
  }
  sweep_.disconnect();
  sweep();
  sweep_.disconnect();
  if (styleSheet_) {
    if (auto display = Gdk::Display::get_default()) Gtk::StyleContext::remove_provider_for_display(display, styleSheet_);
  }
}

Gtk::Widget& ViewHost::rootWidget() { return find(rootTag_)->widget(); }

void ViewHost::setEventSink(EventSink sink) { sink_ = std::move(sink); }

void ViewHost::emit(int tag, const std::string& event, const Value& body) {
  if (sink_) sink_(tag, event, body);
}

ScriptView* ViewHost::find(int tag) const {
  const auto found = views_.find(tag);
  return found == views_.end() ? nullptr : found->second.get();
}

ScriptView& ViewHost::add(std::unique_ptr<ScriptView> view) {
  ScriptView& added = *view;
  byWidget_[&added.widget()] = &added;
  views_.emplace(added.tag(), std::move(view));
  return added;
}

ScriptView* ViewHost::viewAt(Gtk::Widget* widget) const {
  for (; widget; widget = widget->get_parent()) {
    const auto found = byWidget_.find(widget);
    if (found != byWidget_.end()) return found->second;
  }
  return nullptr;
}

ScriptViews::Result ViewHost::create(const std::string& kind, const Value& props) {
  const auto found = kinds().find(kind);
  if (found == kinds().end()) return "host.ui.create: there is no view kind " + kind;
  ScriptView& view = add(found->second(*this, nextTag_++));
  try {
    view.apply(props);
  } catch (const PropertyError& error) {
    discard(view);
    return std::string("host.ui.create(") + kind + "): " + error.what();
  }
  return Value(view.tag());
}

std::optional<std::string> ViewHost::set(int tag, const Value& props) {
  ScriptView* view = find(tag);
  if (!view) return "view " + std::to_string(tag) + " has been removed";
  try {
    view->apply(props);
  } catch (const PropertyError& error) {
    return "host.ui.set(" + view->kind() + "): " + error.what();
  }
  return std::nullopt;
}

std::optional<std::string> ViewHost::insert(int parentTag, int childTag, int index) {
  ScriptView* parent = find(parentTag);
  ScriptView* child = find(childTag);
  if (!parent || !child) return "view " + std::to_string(parent ? childTag : parentTag) + " has been removed";
  if (childTag == rootTag_) return "the root view cannot be placed in another view";
  for (ScriptView* above = parent; above; above = above->parent()) {
    if (above == child) return "a view cannot be placed inside itself";
  }
  try {
    parent->insertChild(*child, index < 0 ? parent->children().size() : static_cast<size_t>(index));
  } catch (const PropertyError& error) {
    return error.what();
  }
  return std::nullopt;
}

std::optional<std::string> ViewHost::remove(int tag) {
  ScriptView* view = find(tag);
  if (!view) return std::nullopt;
  if (tag == rootTag_) return "the root view cannot be removed";
  if (dynamic_cast<CollectionView*>(view->parent())) return "a grid's cell belongs to the grid";
  if (view->parent()) view->parent()->removeChild(*view);
  discard(*view);
  return std::nullopt;
}

ScriptViews::Result ViewHost::command(int tag, const std::string& name, const Value& arguments) {
  ScriptView* view = find(tag);
  if (!view) return "view " + std::to_string(tag) + " has been removed";
  try {
    return view->command(name, arguments);
  } catch (const PropertyError& error) {
    return std::string(error.what());
  }
}

void ViewHost::discard(ScriptView& view) {
  std::vector<ScriptView*> order{&view};
  for (size_t i = 0; i < order.size(); ++i) {
    for (ScriptView* child : order[i]->children()) order.push_back(child);
  }
  // Children first: each leaves its parent's widget before the parent goes.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    ScriptView* gone = *it;
    if (gone->parent() && gone != &view) gone->parent()->removeChild(*gone);
    const auto found = views_.find(gone->tag());
    if (found == views_.end()) continue;
    byWidget_.erase(&gone->widget());
    discarded_.push_back(std::move(found->second));
    views_.erase(found);
    emit(gone->tag(), "release", Value());
  }
  if (!sweep_.connected()) {
    sweep_ = Glib::signal_idle().connect([this] {
      sweep();
      return false;
    });
  }
}

void ViewHost::sweep() {
  // A grid going away drops its cells, which land here again.
  while (!discarded_.empty()) {
    auto batch = std::move(discarded_);
    discarded_.clear();
    batch.clear();
  }
}

GenericView& ViewHost::makeCell(CollectionView& grid) {
  auto cell = std::make_unique<GenericView>(*this, nextTag_++);
  cell->setParent(&grid);
  return static_cast<GenericView&>(add(std::move(cell)));
}

void ViewHost::dropCell(GenericView& cell) {
  cell.setParent(nullptr);
  discard(cell);
}

std::optional<std::string> ViewHost::setStyleSheet(const std::string& css) {
  auto display = Gdk::Display::get_default();
  if (!display) return "there is no display";
  if (!styleSheet_) {
    styleSheet_ = Gtk::CssProvider::create();
    styleSheet_->signal_parsing_error().connect(
        [](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
          const auto start = section->get_start_location();
          std::fprintf(stderr, "host.ui.setStyleSheet: line %zu, column %zu: %s\n", start.get_lines() + 1,
                       start.get_line_chars() + 1, error.what());
        });
    Gtk::StyleContext::add_provider_for_display(display, styleSheet_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  styleSheet_->load_from_data(css);
  return std::nullopt;
}

void ViewHost::onRightButton(bool press, double x, double y) {
  ScriptView* hit = press ? viewAt(rootWidget().pick(x, y)) : find(rightPressTag_);
  if (press) rightPressTag_ = hit ? hit->tag() : 0;
  // A text field keeps its own menu of copy and paste.
  if (dynamic_cast<InputView*>(hit)) return;
  rightButton_->set_state(Gtk::EventSequenceState::CLAIMED);
  GenericView* target =
      press ? fetchTheSuperViewResponseRightMouseDown(hit) : fetchTheSuperViewResponseRightMouseUp(hit);
  appkit::Window* window = this->window();
  if (!target || !window) return;
  // Where the pointer is now, not where the event says it was.
  const appkit::Point point = window->mouseLocationOutsideOfEventStream();
  const appkit::Point origin = window->convertPointFromWidget(target->widget(), 0, 0);
  emit(target->tag(), press ? "onRightMouseDown" : "onRightMouseUp",
       Value{{"screenX", point.x}, {"screenY", point.y}, {"clientX", point.x - origin.x},
             {"clientY", origin.y - point.y}});
}

appkit::Responder* ViewHost::nextResponder() const {
  return scriptRootView_ ? scriptRootView_->nextResponder() : nullptr;
}

ScriptView* ViewHost::focusedView() const {
  auto* root = const_cast<ViewHost*>(this)->rootWidget().get_root();
  return root ? viewAt(root->get_focus()) : nullptr;
}

void ViewHost::keyDown(const appkit::Event& event) {
  if (!offerKey(event)) Responder::keyDown(event);
}

void ViewHost::keyUp(const appkit::Event& event) {
  if (!offerKey(event)) Responder::keyUp(event);
}

void ViewHost::flagsChanged(const appkit::Event& event) {
  GenericView* first = nullptr;
  for (ScriptView* view = focusedView(); view && !first; view = view->parent()) {
    first = dynamic_cast<GenericView*>(view);
  }
  if (!first) {
    Responder::flagsChanged(event);
    return;
  }
  if (const auto change = modifierChange(event.keyCode, event.modifierFlags, first->tag())) {
    foundation::systemLog(change->logLine);
    const char* handler = change->event.down ? "onKeyDown" : "onKeyUp";
    if (first->hasHandler(handler)) emit(first->tag(), handler, change->event.toValue());
  }
  // A generic view never passes a modifier change on.
}

bool ViewHost::offerKey(const appkit::Event& event) {
  const bool press = event.type == appkit::EventType::KeyDown;
  const char* handler = press ? "onKeyDown" : "onKeyUp";
  const KeyFacts facts{event.keyCode, event.modifierFlags, event.charactersIgnoringModifiers};
  for (ScriptView* view = focusedView(); view; view = view->parent()) {
    auto* generic = dynamic_cast<GenericView*>(view);
    if (!generic || !generic->hasHandler(handler)) continue;
    const auto object =
        keyboardEvent(facts, press, generic->tag(), press ? generic->validKeysDown() : generic->validKeysUp());
    if (object) {
      emit(generic->tag(), handler, object->toValue());
      return true;
    }
  }
  return false;
}

void ViewHost::trackWindowDrag(GdkEvent* press) {
  appkit::Window* window = this->window();
  if (!window || !press) return;
  const appkit::Point start = window->mouseEvent(press).locationInWindow;
  // A double click where the window is dragged from maximises it or gives it back its size, as
  // on a title bar.
  const guint32 time = gdk_event_get_time(press);
  const auto settings = Gtk::Settings::get_default();
  const int doubleClickTime = settings ? settings->property_gtk_double_click_time() : 400;
  const int doubleClickDistance = settings ? settings->property_gtk_double_click_distance() : 5;
  const bool second = lastDragPress_ && time - *lastDragPress_ <= guint32(doubleClickTime) &&
                      std::fabs(start.x - lastDragPoint_.x) <= doubleClickDistance &&
                      std::fabs(start.y - lastDragPoint_.y) <= doubleClickDistance;
  lastDragPress_ = second ? std::nullopt : std::optional<guint32>(time);
  lastDragPoint_ = start;
  if (second) {
    window->zoom(this);
    return;
  }
  constexpr double kThreshold = 5.0;
  const appkit::EventMask mask =
      appkit::eventMaskFromType(appkit::EventType::LeftMouseUp) |
      appkit::eventMaskFromType(appkit::EventType::LeftMouseDragged);
  window->trackEventsMatchingMask(mask, DBL_MAX, [window, start](const appkit::Event& event, bool& stop) {
    if (event.type == appkit::EventType::LeftMouseUp) {
      stop = true;
      return;
    }
    if (std::fabs(event.locationInWindow.x - start.x) >= kThreshold ||
        std::fabs(event.locationInWindow.y - start.y) >= kThreshold) {
      stop = true;
      window->performWindowDragWithEvent(event);
    }
  });
}

void ViewHost::showMenu(const Value& items, double x, double y, std::function<void(Value)> chosen) {
  closeMenu();
  Gtk::Widget& root = rootWidget();
  auto* native = dynamic_cast<Gtk::Widget*>(root.get_native());
  if (!native || !items.is_array() || items.empty()) {
    chosen(Value());
    return;
  }
  auto menu = std::make_unique<Menu>();
  menu->chosen = std::move(chosen);
  menu->actions = Gio::SimpleActionGroup::create();
  auto model = Gio::Menu::create();
  int index = 0;
  for (const auto& item : items) {
    const std::string name = "item" + std::to_string(index++);
    const Value id = item.value("id", Value());
    auto action = menu->actions->add_action(name, [this, id] {
      if (menu_) menu_->choice = id;
    });
    action->set_enabled(item.value("enabled", true));
    model->append(item.value("title", std::string()), "scriptmenu." + name);
  }
  root.insert_action_group("scriptmenu", menu->actions);
  menu->popover = std::make_unique<Gtk::PopoverMenu>(model);
  menu->popover->set_parent(root);
  menu->popover->set_has_arrow(false);
  double rootX = 0, rootY = 0;
  native->translate_coordinates(root, x, native->get_height() - y, rootX, rootY);
  menu->popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(rootX), static_cast<int>(rootY), 1, 1));
  menu->popover->signal_closed().connect([this] {
    // An item's action runs around the closing; the answer waits for the main loop to settle.
    menuClosing_ = Glib::signal_idle().connect([this] {
      closeMenu();
      return false;
    });
  });
  menu_ = std::move(menu);
  menu_->popover->popup();
}

void ViewHost::closeMenu() {
  if (!menu_) return;
  auto menu = std::move(menu_);
  menu->popover->unparent();
  rootWidget().insert_action_group("scriptmenu", {});
  menu->chosen(menu->choice);
}

}  // namespace corvanto::host::views
