#pragma once

#include "ScriptView.h"

#include <gtkmm/gridview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>

#include <functional>
#include <map>

namespace corvanto::host::views {

class GenericView;

// The virtualized grid: `count` items in cells of at least `minCellWidth` pixels, as many
// columns as fit, each `cellHeight` high. GTK sizes its first screen of cells before they are
// bound, so without a height empty cells count as flat and far more of them are bound. GTK makes cells only for what is on screen and a little around it and
// recycles them while scrolling; each cell is a generic view that onBindCell({cell, index})
// fills for the item at the index. Command "scrollTo" (an index) brings an item into view;
// "rebind" binds the cells on screen again, for when what the indices stand for changed.
// onColumnsChange({columns}) tells how many columns the width holds, for moving by rows.
class CollectionView final : public ScriptView {
  // Tells the grid its width whenever it changes.
  class Frame : public Gtk::ScrolledWindow {
   public:
    std::function<void(int)> widthChanged;

   protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

   private:
    int width_ = -1;
  };

 public:
  CollectionView(ViewServices& host, int tag);
  ~CollectionView() override;

  Value command(const std::string& name, const Value& arguments) override;

 protected:
  bool applyProperty(const std::string& name, const Value& value) override;
  // The cells bound on screen, by index, each with the index it shows.
  void describeContent(Value& description) const override;

 private:
  void setCount(unsigned count);
  void rebind();
  void bindAgain(Gtk::ListItem* item);
  // Whether the cell is shown within the frame.
  bool onScreen(const GenericView& cell) const;
  void showCellsIfBlank();
  // GTK keeps up to its column limit times a number of rows bound around the visible ones: the
  // limit follows the width, so only what can be on screen is bound.
  void fitColumns(int width);

  Frame& scrolled_;
  sigc::connection columnsReport_;
  sigc::connection pendingRebind_;
  sigc::connection blankCheck_;
  Gtk::GridView grid_;
  Glib::RefPtr<Gtk::StringList> items_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  // The cell view of each list item GTK set up.
  std::map<Gtk::ListItem*, GenericView*> cells_;
  int minCellWidth_ = 160;
  int cellHeight_ = -1;
  int reportedColumns_ = 0;
  int blankRecoveries_ = 0;
};

}  // namespace corvanto::host::views
