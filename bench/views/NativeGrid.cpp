// native_gtk_grid IMAGE
// The floor of the views benchmark: a gtkmm program that shows, in a borderless window of the
// main window's size, the same 10,000 cells as the benchmark's bundle (a thumbnail and two
// lines of text, same cell size) with Gtk::GridView. Two seconds after start it scrolls to the
// last cell; it prints "scrolling MS" just before and "last-cell-bound MS" when that cell is
// bound, and the same for the first cell (MS: milliseconds since the epoch, as the bundle's Date.now()).
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/gridview.h>
#include <gtkmm/label.h>
#include <gtkmm/noselection.h>
#include <gtkmm/picture.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned kCount = 10000;
constexpr int kCellWidth = 160;
constexpr int kCellHeight = 120;

long long epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class GridWindow : public Gtk::Window {
 public:
  explicit GridWindow(const std::string& image)
      : texture_(Gdk::Texture::create_from_filename(image)),
        items_(Gtk::StringList::create(std::vector<Glib::ustring>(kCount))),
        factory_(Gtk::SignalListItemFactory::create()) {
    set_decorated(false);
    set_default_size(1100, 720);
    factory_->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
      cell->set_size_request(kCellWidth, kCellHeight);
      auto* picture = Gtk::make_managed<Gtk::Picture>();
      picture->set_size_request(150, 84);
      picture->set_content_fit(Gtk::ContentFit::COVER);
      picture->set_paintable(texture_);
      cell->append(*picture);
      for (int line = 0; line < 2; ++line) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        cell->append(*label);
      }
      item->set_child(*cell);
    });
    factory_->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      const unsigned index = item->get_position();
      auto* title = item->get_child()->get_first_child()->get_next_sibling();
      static_cast<Gtk::Label*>(title)->set_text("Video " + std::to_string(index + 1));
      static_cast<Gtk::Label*>(title->get_next_sibling())->set_text(std::to_string(index % 180 + 1) + " min");
      if (index == 0 || index == kCount - 1) {
        std::printf("%s %lld\n", index == 0 ? "first-cell-bound" : "last-cell-bound", epochMs());
        std::fflush(stdout);
      }
    });
    grid_.set_model(Gtk::NoSelection::create(items_));
    grid_.set_factory(factory_);
    grid_.set_max_columns(1100 / kCellWidth);
    scrolled_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scrolled_.set_child(grid_);
    set_child(scrolled_);
    Glib::signal_timeout().connect_once(
        [this] {
          std::printf("scrolling %lld\n", epochMs());
          std::fflush(stdout);
          grid_.activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(kCount - 1));
        },
        2000);
  }

 private:
  Glib::RefPtr<Gdk::Texture> texture_;
  Glib::RefPtr<Gtk::StringList> items_;
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_;
  Gtk::ScrolledWindow scrolled_;
  Gtk::GridView grid_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  const std::string image = argv[1];
  auto application = Gtk::Application::create("", Gio::Application::Flags::NON_UNIQUE);
  // The image is ours, not a file to open: GApplication must not see it.
  char* own[] = {argv[0], nullptr};
  return application->make_window_and_run<GridWindow>(1, own, image);
}
