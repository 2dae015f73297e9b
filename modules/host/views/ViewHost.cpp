/*
 * Keeps the tree of script views: each new view gets the next tag and is entered by tag and by
 * widget, and later calls look it up by tag and turn a PropertyError into a message. Destruction
 * takes two steps: discard takes a subtree out of both maps and parks it in discarded_, then an
 * idle callback runs sweep, which frees it. The destructor does both at once, as no idle callback
 * may outlive the host.
 */
#include "ViewHostPrivate.h"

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

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include <cstdio>
#include <functional>

namespace corvanto::host::views {
namespace {

using Factory = std::function<std::unique_ptr<ScriptView>(ViewHost&, int)>;

template <typename Kind>
Factory factory() {
  return [](ViewHost& host, int tag) { return std::make_unique<Kind>(host, tag); };
}

// Built on the first call. A new kind needs a row here and a constructor taking the host and a
// tag.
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

}  // namespace

ViewHost::ViewHost() {
  // The root gets tag 1, which leaves 0 free to mean no view, as in rightPressTag_.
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
  // Coordinates arrive relative to the widget the controller sits on, and onRightButton picks from
  // that same root widget.
  root.widget().add_controller(rightButton_);
}

void ViewHost::attachTo(appkit::View& scriptRootView) {
  scriptRootView_ = &scriptRootView;
  // The root view's widget stays this host's; the holder is the script root view's.
  auto holder = std::make_unique<RootHolder>([this](int width, int height) {
    // Looked up by tag at each size change, so once the root is discarded this does nothing.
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
  // Without a sink, emit drops the "release" events that the discard below would send to the
  // script.
  sink_ = nullptr;
  if (ScriptView* root = find(rootTag_)) {
    // The holder is gone already when the script root view went first.
    if (holder_ && root->widget().get_parent() == holder_) {
      holder_->removeChild();
      scriptRootView_->setContentResponder(nullptr);
    }
    discard(*root);
  }
  // The pending idle callback must not run on a destroyed host, so the sweep happens now.
  // Destroying a grid can drop cells, and discard then schedules another callback, hence the
  // second disconnect.
  sweep_.disconnect();
  sweep();
  sweep_.disconnect();
  if (styleSheet_) {
    // The provider is registered with the display, which outlives the host, so its rules would
    // stay in force.
    if (auto display = Gdk::Display::get_default()) Gtk::StyleContext::remove_provider_for_display(display, styleSheet_);
  }
}

// Relies on the root being in views_, which holds until the destructor because remove refuses its
// tag.
Gtk::Widget& ViewHost::rootWidget() { return find(rootTag_)->widget(); }

void ViewHost::setEventSink(EventSink sink) { sink_ = std::move(sink); }

void ViewHost::emit(int tag, const std::string& event, const Value& body) {
  if (sink_) sink_(tag, event, body);
}

ScriptView* ViewHost::find(int tag) const {
  const auto found = views_.find(tag);
  return found == views_.end() ? nullptr : found->second.get();
}

// Moving the pointer into the map does not move the view, so the reference and the byWidget_ entry
// stay valid.
ScriptView& ViewHost::add(std::unique_ptr<ScriptView> view) {
  ScriptView& added = *view;
  byWidget_[&added.widget()] = &added;
  views_.emplace(added.tag(), std::move(view));
  return added;
}

// Widgets inside a view are not in byWidget_ themselves; climbing from them ends at the nearest
// view around them.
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
    // The view was registered before its properties were applied, so a failure has to take it out
    // again.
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
  // Names the missing view, or the parent when both are missing.
  if (!parent || !child) return "view " + std::to_string(parent ? childTag : parentTag) + " has been removed";
  if (childTag == rootTag_) return "the root view cannot be placed in another view";
  // The walk starts at the parent itself, so placing a view in itself is refused too. A cycle
  // would make walks up the parents endless.
  for (ScriptView* above = parent; above; above = above->parent()) {
    if (above == child) return "a view cannot be placed inside itself";
  }
  try {
    // A negative index appends: -1 with three children becomes 3.
    parent->insertChild(*child, index < 0 ? parent->children().size() : static_cast<size_t>(index));
  } catch (const PropertyError& error) {
    return error.what();
  }
  return std::nullopt;
}

std::optional<std::string> ViewHost::remove(int tag) {
  ScriptView* view = find(tag);
  // An unknown tag counts as already removed, not as an error.
  if (!view) return std::nullopt;
  if (tag == rootTag_) return "the root view cannot be removed";
  if (dynamic_cast<CollectionView*>(view->parent())) return "a grid's cell belongs to the grid";
  // discard does not detach the view it is given, only those below it, so this comes first.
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
  // The list grows while it is walked, hence the index rather than an iterator. If 5 holds 6 and
  // 7, and 6 holds 8, the order is 5, 6, 7, 8 and the release runs 8, 7, 6, 5.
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
    // The view can no longer be found by tag, but the object lives on in discarded_, so its tag
    // can still be read.
    emit(gone->tag(), "release", Value());
  }
  // One pending callback serves every view discarded before it runs.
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
    // Moved out first, because destroying a view may append to discarded_, which must not change
    // while its own elements are being destroyed.
    auto batch = std::move(discarded_);
    discarded_.clear();
    batch.clear();
  }
}

Value ViewHost::describeTree() const {
  const ScriptView* root = find(rootTag_);
  return root ? root->describe() : Value();
}

GenericView& ViewHost::makeCell(CollectionView& grid) {
  auto cell = std::make_unique<GenericView>(*this, nextTag_++);
  // The parent link is set without insertChild; it is also what makes remove refuse the cell.
  cell->setParent(&grid);
  return static_cast<GenericView&>(add(std::move(cell)));
}

void ViewHost::dropCell(GenericView& cell) {
  // A cell waiting for the sweep then keeps no pointer to a grid that may be destroyed before it.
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
  // Replaces all the rules of the previous sheet; the provider is registered only once. Parsing
  // errors go to stderr and do not change the result.
  styleSheet_->load_from_data(css);
  return std::nullopt;
}

}  // namespace corvanto::host::views
