/*
 * Runs a GTK main loop and turns its milestones into notifications. run posts the launch
 * notification before it enters the loop; terminate posts the termination one, then leaves the
 * rest to stop, which records the status and quits the loop. Windows sit in a list of plain
 * pointers that the application does not own, and changes of their focus drive the active flag.
 */
#include "Application.h"

#include "Appearance.h"
#include "Window.h"

#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <stdexcept>

namespace corvanto::appkit {
namespace {

Application* sharedApplication = nullptr;

}  // namespace

bool Application::openDisplay() {
  // gtk_init_check is silent without a display; Gtk::Application would exit the process.
  static const bool opened = [] {
    if (!gtk_init_check()) return false;
    Gtk::init_gtkmm_internals();
    return true;
  }();
  // The static runs the lambda once, so a failed first attempt stays false for the rest of the
  // process.
  return opened;
}

bool Application::isDisplayComposited() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && gdk_display_is_composited(display);
}

Application::Application() {
  if (!openDisplay()) throw std::runtime_error("the application object needs a display");
  if (sharedApplication) throw std::logic_error("there is an application object already");
  sharedApplication = this;
  loop_ = g_main_loop_new(nullptr, FALSE);
  appearance_ = std::make_unique<Appearance>();
}

Application::~Application() {
  g_main_loop_unref(loop_);
  sharedApplication = nullptr;
}

Application* Application::shared() { return sharedApplication; }

bool Application::sendEvent(const Event&) { return false; }

Window* Application::keyWindow() const {
  for (Window* window : windows_) {
    if (window->isKeyWindow()) return window;
  }
  return nullptr;
}

int Application::run() {
  post(ApplicationDidFinishLaunchingNotification, &ApplicationDelegate::applicationDidFinishLaunching);
  // The launch handlers may already have called stop or terminate. Quitting a loop that is not yet
  // running has no effect, so entering it then would block with nothing left to end it.
  if (!ended_) g_main_loop_run(loop_);
  return status_;
}

void Application::terminate(const void*) {
  // terminating_ covers a handler of the termination notification that calls terminate again,
  // before stop has set ended_.
  if (terminating_ || ended_) return;
  terminating_ = true;
  post(ApplicationWillTerminateNotification, &ApplicationDelegate::applicationWillTerminate);
  stop(0);
}

void Application::stop(int status) {
  // The first status wins: a stop(3) made while terminate is posting is not overwritten by its
  // stop(0).
  if (ended_) return;
  ended_ = true;
  status_ = status;
  for (Window* window : windows_) {
    window->endTracking();
    if (!window->frameAutosaveName().empty()) window->saveFrameUsingName(window->frameAutosaveName());
  }
  g_main_loop_quit(loop_);
}

void Application::addWindow(Window* window) { windows_.push_back(window); }

void Application::removeWindow(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void Application::windowActivationChanged(Window*) {
  // Worked out afresh from the whole list, so the argument is not needed. A loss of focus changes
  // the flag without a notification.
  const bool active = keyWindow() != nullptr;
  if (active == active_) return;
  active_ = active;
  if (active) post(ApplicationDidBecomeActiveNotification, &ApplicationDelegate::applicationDidBecomeActive);
}

void Application::post(const char* name, void (ApplicationDelegate::*method)(const foundation::Notification&)) {
  const foundation::Notification notification{name, this, foundation::Value()};
  // The delegate hears of it before the observers of the notification centre do.
  if (delegate_) (delegate_->*method)(notification);
  foundation::NotificationCenter::defaultCenter().post(notification);
}

}  // namespace corvanto::appkit
