/*
 * Shows a script's menu as a GTK popover and answers with the id of the activated item, or a
 * default Value when none was picked. Activating an item only records its id in menu_; the
 * popover's closed signal then queues closeMenu on the main loop, which takes the popover down and
 * calls chosen. A menu still up when another is asked for is answered first.
 */
#include "ViewHostPrivate.h"

#include <giomm/menu.h>
#include <glibmm/main.h>
#include <gtkmm/native.h>

namespace corvanto::host::views {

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
    // Actions are named by position, so items with equal or absent ids stay apart.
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
  // y counts up from the bottom: in a native 600 high, y = 580 becomes 20 from the top.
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
  // Emptying menu_ first lets chosen open another menu without this one being closed twice.
  auto menu = std::move(menu_);
  menu->popover->unparent();
  rootWidget().insert_action_group("scriptmenu", {});
  menu->chosen(menu->choice);
}

}  // namespace corvanto::host::views
