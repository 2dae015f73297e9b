#pragma once

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GVariant GVariant;

namespace corvanto::appkit {

// Follows the desktop's light or dark preference while it lives: reads the colour scheme from
// the XDG desktop portal's settings, and every change of it afterwards, into GTK's
// prefer-dark-theme setting. Everything is asynchronous, so a slow or missing portal never
// delays the window; with no portal, no session bus, or a theme forced with GTK_THEME, GTK's
// own settings stay as they are. Needs an open display.
class Appearance {
 public:
  Appearance();
  ~Appearance();
  Appearance(const Appearance&) = delete;
  Appearance& operator=(const Appearance&) = delete;

 private:
  static void onBus(GObject* source, GAsyncResult* result, void* data);
  static void onRead(GObject* source, GAsyncResult* result, void* data);
  static void onSettingChanged(GDBusConnection* connection, const char* sender, const char* path,
                               const char* interface, const char* signal, GVariant* parameters, void* data);
  static void apply(GVariant* colorScheme);

  GCancellable* cancellable_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  unsigned subscription_ = 0;
};

}  // namespace corvanto::appkit
