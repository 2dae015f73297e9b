// A window with nothing but the script's views in it: runs a bundle with host.ui on a plain
// GTK window, for the views' tests. Usage: corvanto_views_test_host BUNDLE [ARGS...]
#include "modules/host/Bridge.h"
#include "modules/host/ScriptHost.h"
#include "modules/host/views/ViewHost.h"

#include "platform/dispatch/MainQueue.h"

#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <cstdio>

int main(int argc, char** argv) {
  using namespace corvanto;
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvanto_views_test_host BUNDLE [ARGS...]\n");
    return 2;
  }
  if (!gtk_init_check()) {
    std::fprintf(stderr, "corvanto_views_test_host: no display\n");
    return 1;
  }
  // gtk_init_check sets up GTK alone; gtkmm's wrapper types need this before the first
  // Gtk::Window.
  Gtk::init_gtkmm_internals();
  dispatch::mainQueue();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  // Remembers an exit made while runBundleAtURL is still running: quitting a loop that has not
  // started leaves no trace, so g_main_loop_run would then block.
  bool ended = false;
  {
    // Declared before the window and the script host, so destroyed after both; the block ends
    // before the loop its callbacks point to is released.
    host::views::ViewHost views;
    Gtk::Window window;
    window.set_title("corvanto views test");
    window.set_decorated(false);
    window.set_default_size(640, 480);
    window.set_child(views.rootWidget());
    // Runs ahead of the default handler, and returning true stops that one, so a close request
    // just ends the loop and status stays 0.
    window.signal_close_request().connect(
        [loop] {
          g_main_loop_quit(loop);
          return true;
        },
        false);
    host::Bridge bridge;
    host::ScriptHost::Options options;
    options.argv.assign(argv + 2, argv + argc);
    options.headless = false;
    options.views = &views;
    options.exit = [&status, &ended, loop](int code) {
      status = code;
      ended = true;
      g_main_loop_quit(loop);
    };
    host::ScriptHost script(bridge, std::move(options));
    window.present();
    if (auto failure = script.runBundleAtURL(argv[1])) {
      std::fprintf(stderr, "corvanto_views_test_host: %s\n", failure->c_str());
      status = 1;
    } else if (!ended) {
      g_main_loop_run(loop);
    }
    window.unset_child();
  }
  g_main_loop_unref(loop);
  return status;
}
