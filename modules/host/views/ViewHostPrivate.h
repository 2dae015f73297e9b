#pragma once

// What the files of ViewHost share beyond its public header: one file per concern (the views'
// tree, keys, the pointer, menus) over this one.
#include "ViewHost.h"

#include <gtkmm/popovermenu.h>
#include <giomm/simpleactiongroup.h>

#include <functional>
#include <memory>

namespace corvanto::host::views {

// A menu on screen: its popover, the actions of its items, and what the script waits for.
struct ViewHost::Menu {
  std::unique_ptr<Gtk::PopoverMenu> popover;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  std::function<void(Value)> chosen;
  Value choice;
};

}  // namespace corvanto::host::views
