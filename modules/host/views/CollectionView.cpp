#include "CollectionView.h"

#include "GenericView.h"
#include "ViewServices.h"

#include <glibmm/main.h>
#include <gtkmm/noselection.h>

#include <algorithm>

namespace corvanto::host::views {
namespace {

constexpr int kMostColumns = 64;
// How long the grid rests after a scroll before it is checked for a blank screen.
constexpr unsigned kBlankCheckDelayMs = 150;
constexpr int kMostBlankRecoveries = 2;

}  // namespace

CollectionView::CollectionView(ViewServices& host, int tag)
    : ScriptView(host, tag, "grid", std::make_unique<Frame>()),
      scrolled_(static_cast<Frame&>(widget())),
      items_(Gtk::StringList::create({})),
      factory_(Gtk::SignalListItemFactory::create()) {
  factory_->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    GenericView& cell = this->host().makeCell(*this);
    cell.widget().set_size_request(minCellWidth_, cellHeight_);
    item->set_child(cell.widget());
    cells_[item.get()] = &cell;
  });
  factory_->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    const auto found = cells_.find(item.get());
    if (found == cells_.end() || !hasHandler("onBindCell")) return;
    emit("onBindCell", Value{{"cell", found->second->tag()}, {"index", item->get_position()}});
  });
  factory_->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    const auto found = cells_.find(item.get());
    if (found == cells_.end()) return;
    GenericView* cell = found->second;
    cells_.erase(found);
    item->unset_child();
    this->host().dropCell(*cell);
  });
  // Until the width is known, one column: GTK makes cells for its column limit times a screenful
  // of rows, and a count set before the first allocation would get its default of seven.
  grid_.set_max_columns(1);
  grid_.set_model(Gtk::NoSelection::create(items_));
  grid_.set_factory(factory_);
  scrolled_.widthChanged = [this](int width) { fitColumns(width); };
  // Keys belong to the script's views: GTK's own item focus would take the arrows first.
  grid_.set_can_focus(false);
  scrolled_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scrolled_.set_child(grid_);
  // GTK 4.8's grid sizes its rows only when it is allocated, and a fast turn of the wheel can
  // move it between allocations into rows whose sizes are stale: it then refuses the scroll
  // ("ran out of items") without asking for an allocation, and every later scroll fails alike.
  // Each scroll asks for one, so the next is measured afresh; and where the grid still came to
  // rest with no cell on screen, it is brought to the item its scroll bar points at.
  scrolled_.get_vadjustment()->signal_value_changed().connect([this] {
    grid_.queue_allocate();
    blankCheck_.disconnect();
    blankCheck_ = Glib::signal_timeout().connect(
        [this] {
          showCellsIfBlank();
          return false;
        },
        kBlankCheckDelayMs);
  });
}

bool CollectionView::onScreen(const GenericView& cell) const {
  const Gtk::Widget& viewport = scrolled_;
  graphene_rect_t bounds;
  return cell.widget().get_mapped() &&
         gtk_widget_compute_bounds(const_cast<GtkWidget*>(cell.widget().gobj()), const_cast<GtkWidget*>(viewport.gobj()),
                                   &bounds) &&
         bounds.origin.y + bounds.size.height > 0 && bounds.origin.y < viewport.get_height();
}

void CollectionView::showCellsIfBlank() {
  const guint count = items_->get_n_items();
  if (count == 0 || !grid_.get_mapped() ||
      std::any_of(cells_.begin(), cells_.end(), [this](const auto& entry) { return onScreen(*entry.second); })) {
    blankRecoveries_ = 0;
    return;
  }
  // The scroll it makes is checked too: a grid that stays blank is not moved forever.
  if (++blankRecoveries_ > kMostBlankRecoveries) return;
  const auto adjustment = scrolled_.get_vadjustment();
  const double share = adjustment->get_upper() > 0 ? adjustment->get_value() / adjustment->get_upper() : 0;
  const auto position = std::min(count - 1, static_cast<guint>(std::max(0.0, share) * count));
  grid_.activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(position));
}

void CollectionView::describeContent(Value& description) const {
  std::map<guint, const GenericView*> shown;
  for (const auto& [item, cell] : cells_) {
    const guint position = item->get_position();
    if (position < items_->get_n_items() && cell->widget().get_mapped()) shown[position] = cell;
  }
  Value cells = Value::array();
  for (const auto& [position, cell] : shown) {
    Value described = cell->describe();
    described["index"] = position;
    cells.push_back(std::move(described));
  }
  description["count"] = items_->get_n_items();
  description["cells"] = std::move(cells);
}

void CollectionView::Frame::size_allocate_vfunc(int width, int height, int baseline) {
  // The column limit is set before the grid is allocated, so its first frame already has it.
  if (width != width_) {
    width_ = width;
    if (widthChanged) widthChanged(width);
  }
  Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
}

void CollectionView::fitColumns(int width) {
  if (width <= 0) return;
  const int columns = std::clamp(width / std::max(1, minCellWidth_), 1, kMostColumns);
  if (static_cast<int>(grid_.get_max_columns()) != columns) grid_.set_max_columns(static_cast<unsigned>(columns));
  if (columns != reportedColumns_ && hasHandler("onColumnsChange")) {
    reportedColumns_ = columns;
    // Told once the allocation is over: the handler may change views.
    columnsReport_.disconnect();
    columnsReport_ = Glib::signal_idle().connect([this, columns] {
      emit("onColumnsChange", Value{{"columns", columns}});
      return false;
    });
  }
}

CollectionView::~CollectionView() {
  columnsReport_.disconnect();
  pendingRebind_.disconnect();
  blankCheck_.disconnect();
  // Tears every cell down while the grid's bookkeeping is still whole.
  grid_.set_model({});
  for (const auto& [item, cell] : cells_) host().dropCell(*cell);
  cells_.clear();
}

bool CollectionView::applyProperty(const std::string& name, const Value& value) {
  if (name == "count") {
    const double count = value.is_null() ? 0 : numberProperty(name, value);
    setCount(static_cast<unsigned>(std::clamp(count, 0.0, 1e8)));
  } else if (name == "minCellWidth") {
    minCellWidth_ = value.is_null() ? 160 : static_cast<int>(std::max(1.0, numberProperty(name, value)));
    for (const auto& [item, cell] : cells_) cell->widget().set_size_request(minCellWidth_, cellHeight_);
    fitColumns(scrolled_.get_width());
  } else if (name == "cellHeight") {
    cellHeight_ = value.is_null() ? -1 : static_cast<int>(std::max(1.0, numberProperty(name, value)));
    for (const auto& [item, cell] : cells_) cell->widget().set_size_request(minCellWidth_, cellHeight_);
  } else if (name == "onBindCell") {
    setHandler(name, value);
  } else if (name == "onColumnsChange") {
    setHandler(name, value);
    reportedColumns_ = 0;
  } else {
    return ScriptView::applyProperty(name, value);
  }
  return true;
}

void CollectionView::setCount(unsigned count) {
  const unsigned current = items_->get_n_items();
  if (count > current) {
    items_->splice(current, 0, std::vector<Glib::ustring>(count - current));
  } else if (count < current) {
    items_->splice(count, current - count, {});
  }
}

// The cells keep their widgets and only show their items again: replacing every item would make
// GTK tear every cell down and set new ones up. GTK keeps many rows bound beyond the screen, so
// the visible cells are bound before the next frame and the others when the main loop is idle.
void CollectionView::rebind() {
  pendingRebind_.disconnect();
  std::vector<Gtk::ListItem*> later;
  for (const auto& [item, cell] : cells_) {
    if (onScreen(*cell)) bindAgain(item);
    else later.push_back(item);
  }
  if (later.empty()) return;
  pendingRebind_ = Glib::signal_idle().connect([this, later] {
    for (Gtk::ListItem* item : later) bindAgain(item);
    return false;
  });
}

void CollectionView::bindAgain(Gtk::ListItem* item) {
  // GTK may have dropped or rebound the cell since.
  const auto found = cells_.find(item);
  if (found == cells_.end() || !hasHandler("onBindCell")) return;
  const guint position = item->get_position();
  if (position >= items_->get_n_items()) return;
  emit("onBindCell", Value{{"cell", found->second->tag()}, {"index", position}});
}

Value CollectionView::command(const std::string& name, const Value& arguments) {
  if (name == "scrollTo") {
    const Value index = arguments.is_array() && !arguments.empty() ? arguments[0] : Value();
    const double position = numberProperty("scrollTo's index", index);
    if (position < 0 || position >= items_->get_n_items()) {
      throw PropertyError("scrollTo: index " + index.dump() + " is outside the grid's " +
                          std::to_string(items_->get_n_items()) + " items");
    }
    grid_.activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(static_cast<guint32>(position)));
    return Value();
  }
  if (name == "rebind") {
    rebind();
    return Value();
  }
  return ScriptView::command(name, arguments);
}

}  // namespace corvanto::host::views
