#include "ApplicationInstance.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>

namespace corvanto::appkit {
namespace {

// GLib would start a bus of its own when the session has none (X11 autolaunch), one that
// outlives us; without a session bus there is no other copy to find anyway.
bool sessionBusExists() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

ApplicationInstance::ApplicationInstance(const std::string& id, std::function<void()> activated)
    : application_(g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS)), activated_(std::move(activated)) {
  g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* self = static_cast<ApplicationInstance*>(data);
                     if (self->activated_) self->activated_();
                   }),
                   this);
  // The bus answers at once; failing, this copy simply runs alone.
  if (sessionBusExists()) g_application_register(application_, nullptr, nullptr);
}

ApplicationInstance::~ApplicationInstance() {
  g_signal_handlers_disconnect_by_data(application_, this);
  g_object_unref(application_);
}

bool ApplicationInstance::ownsId() const {
  // GLib registers an application that reaches no bus as well, as one nobody can find.
  return g_application_get_is_registered(application_) && !g_application_get_is_remote(application_) &&
         g_application_get_dbus_connection(application_) != nullptr;
}

bool ApplicationInstance::activateRunning(const std::string& id) {
  if (!sessionBusExists()) return false;
  GApplication* application = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  const bool remote = g_application_register(application, nullptr, nullptr) && g_application_get_is_remote(application);
  if (remote) {
    g_application_activate(application);
    // The request leaves before the process does.
    if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
  }
  g_object_unref(application);
  return remote;
}

}  // namespace corvanto::appkit
