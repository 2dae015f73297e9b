#include "Appearance.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace corvanto::appkit {
namespace {

// XDG desktop portal, org.freedesktop.portal.Settings.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr std::uint32_t kPreferDark = 1;
// Long enough for a portal that is being started on demand; the window never waits for it.
constexpr int kReadTimeoutMs = 3000;

bool themeForcedByUser() {
  const char* theme = std::getenv("GTK_THEME");
  return theme != nullptr && theme[0] != '\0';
}

// Whether a session bus is known. Asking GLib for one where none is would start one with
// dbus-launch, which outlives us.
bool sessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] == '/' && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

Appearance::Appearance() {
  if (themeForcedByUser() || !sessionBusKnown()) return;
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &Appearance::onBus, this);
}

Appearance::~Appearance() {
  // Pending callbacks still run, with G_IO_ERROR_CANCELLED, and then leave `this` alone.
  if (cancellable_ != nullptr) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (connection_ != nullptr) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    g_object_unref(connection_);
  }
}

void Appearance::onBus(GObject*, GAsyncResult* result, void* data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  if (connection == nullptr) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<Appearance*>(data);
  self->connection_ = connection;
  // Subscribed before the first read, so that no change falls between the two.
  self->subscription_ = g_dbus_connection_signal_subscribe(
      connection, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearanceNamespace,
      G_DBUS_SIGNAL_FLAGS_NONE, &Appearance::onSettingChanged, nullptr, nullptr);
  // Read, not ReadOne: every portal version has it.
  g_dbus_connection_call(connection, kPortalName, kPortalPath, kSettingsInterface, "Read",
                         g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, self->cancellable_, &Appearance::onRead, nullptr);
}

void Appearance::onRead(GObject* source, GAsyncResult* result, void*) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    // No portal, no such setting, no answer in time, or we are gone.
    g_error_free(error);
    return;
  }
  GVariant* value = g_variant_get_child_value(reply, 0);
  apply(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void Appearance::onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                  GVariant* parameters, void*) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* settingsNamespace = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &settingsNamespace, &key, &value);
  if (g_strcmp0(settingsNamespace, kAppearanceNamespace) == 0 && g_strcmp0(key, kColorSchemeKey) == 0) apply(value);
  g_variant_unref(value);
}

// 0 is no preference, 1 prefer dark, 2 prefer light. Read wraps the value in one more variant
// than ReadOne and the signal do.
void Appearance::apply(GVariant* colorScheme) {
  GVariant* value = g_variant_ref(colorScheme);
  while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    if (GtkSettings* settings = gtk_settings_get_default()) {
      g_object_set(settings, "gtk-application-prefer-dark-theme", g_variant_get_uint32(value) == kPreferDark, nullptr);
    }
  }
  g_variant_unref(value);
}

}  // namespace corvanto::appkit
