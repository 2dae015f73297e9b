#pragma once

#include "ScriptView.h"

#include <gtkmm/gridview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>

#include <map>

namespace corvanto::host::views {

class GenericView;

// The virtualized grid: `count` items in cells of at least `minCellWidth` pixels, as many
// columns as fit. GTK makes cells only for what is on screen and a little around it and
// recycles them while scrolling; each cell is a generic view that onBindCell({cell, index})
// fills for the item at the index. Command "scrollTo" (an index) brings an item into view.
class CollectionView final : public ScriptView {
 public:
  CollectionView(ViewHost& host, int tag);
  ~CollectionView() override;

  Value command(const std::string& name, const Value& arguments) override;

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;

 private:
  void setCount(unsigned count);

  Gtk::ScrolledWindow& scrolled_;
  Gtk::GridView grid_;
  Glib::RefPtr<Gtk::StringList> items_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  // The cell view of each list item GTK set up.
  std::map<Gtk::ListItem*, GenericView*> cells_;
  int minCellWidth_ = 160;
};

}  // namespace corvanto::host::views
