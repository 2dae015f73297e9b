/*
 * Puts a GTK text entry into the script's root view on request and reports the window's state on
 * standard output whenever SIGUSR2 arrives. The two halves meet in entry_ and keysSeen_:
 * addTextEntry sets the first and its key controller fills the second, while print only reads
 * them. Without an entry the report still comes, just with no "entry" part.
 */
#include "modules/host/ModuleRegistry.h"
#include "modules/host/RootView.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/MainQueue.h"

#include <glib-unix.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include <csignal>
#include <cstdio>

namespace corvanto::host {
namespace {

foundation::Value rect(const appkit::Rect& r) {
  return foundation::Value::array({r.origin.x, r.origin.y, r.size.width, r.size.height});
}

}  // namespace

// Test-only: lets a GUI test see what X cannot show. SIGUSR2 prints one line "PROBE {json}"
// with the window's content size, the frames of the container and the script root view and
// the state of the text entry that addTextEntry put into the root view.
class ShellProbe final : public Module {
 public:
  // GLib calls onSignal from the main loop and not inside the signal handler, so print may
  // allocate and use GTK. The source holds a bare `this`, which is why the destructor has to
  // remove it.
  ShellProbe() { signalSource_ = g_unix_signal_add(SIGUSR2, &ShellProbe::onSignal, this); }
  ~ShellProbe() override { g_source_remove(signalSource_); }

  std::shared_ptr<dispatch::Queue> methodQueue() const override {
    // The aliasing constructor with an empty owner gives a pointer that never deletes the main
    // queue.
    return std::shared_ptr<dispatch::Queue>(std::shared_ptr<void>(), &dispatch::mainQueue());
  }

  std::vector<Method> methods() override {
    return {asyncMethod("addTextEntry", {{"text", ArgumentKind::String, true}},
                        [this](const Arguments& arguments, Promise promise) {
                          RootView* rootView = RootView::forAppKey("corvanto");
                          if (!rootView) {
                            promise.reject("-1", "no root view", std::nullopt);
                            return;
                          }
                          auto entry = std::make_unique<Gtk::Entry>();
                          entry->set_text(arguments[0].get<std::string>());
                          entry->set_valign(Gtk::Align::START);
                          auto seen = Gtk::EventControllerKey::create();
                          // In the capture phase the controller sees a key before the entry
                          // handles it; returning false below lets the key travel on, so typing
                          // still works.
                          seen->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
                          seen->signal_key_pressed().connect(
                              [this](guint keyval, guint, Gdk::ModifierType) {
                                keysSeen_.push_back(gdk_keyval_name(keyval));
                                return false;
                              },
                              false);
                          entry->add_controller(seen);
                          // Taken before the move, which leaves `entry` null.
                          entry_ = entry.get();
                          rootView->setContentWidget(std::move(entry));
                          entry_->grab_focus();
                          // Focusing an entry selects its text by default; -1 puts the cursor
                          // after the last character and drops that selection, so typed keys
                          // append instead of replacing.
                          entry_->set_position(-1);
                          promise.resolve(foundation::Value());
                        })};
  }

 private:
  static gboolean onSignal(gpointer data) {
    static_cast<ShellProbe*>(data)->print();
    // Keeps the source installed, so each later signal can print again.
    return G_SOURCE_CONTINUE;
  }

  // A part is left out when its object does not exist, so a reader must expect missing keys.
  // Rectangles come as [x, y, width, height], and an entry with nothing selected has two equal
  // selection bounds.
  void print() {
    foundation::Value state = foundation::Value::object();
    if (appkit::Application* application = appkit::Application::shared()) {
      if (!application->windows().empty()) {
        appkit::Window* window = application->windows().front();
        const auto& gtkWindow = window->gtkWindow();
        state["window"] = {gtkWindow.get_width(), gtkWindow.get_height()};
        state["key"] = window->isKeyWindow();
        if (appkit::View* container = window->contentView()) state["container"] = rect(container->frame());
      }
    }
    if (RootView* rootView = RootView::forAppKey("corvanto")) {
      state["root"] = rect(rootView->frame());
      if (rootView->hasWidget()) state["rootWidget"] = {rootView->widget().get_width(), rootView->widget().get_height()};
    }
    if (entry_) {
      int start = 0, end = 0;
      entry_->get_selection_bounds(start, end);
      state["entry"] = {{"text", std::string(entry_->get_text())}, {"selection", {start, end}}, {"keys", keysSeen_}};
    }
    std::printf("PROBE %s\n", state.dump().c_str());
    // Standard output is block buffered when it is a pipe, so without the flush a waiting test
    // would not see the line.
    std::fflush(stdout);
  }

  guint signalSource_ = 0;
  // Not owned: the unique_ptr was handed to the root view.
  Gtk::Entry* entry_ = nullptr;
  std::vector<std::string> keysSeen_;
};

CORVANTO_EXPORT_MODULE(ShellProbe);

}  // namespace corvanto::host
