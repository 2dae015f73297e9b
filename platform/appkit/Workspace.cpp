/*
 * Passes files and URLs to the desktop through asynchronous GIO calls. A reveal gets the session
 * bus, then asks the file manager, and a failure at either step opens the folder through the same
 * path as openFile. The state of a request lives in one heap object: it is released into the
 * callback's user data and taken back into a unique_ptr as the callback starts, so each step
 * either passes it on or frees it. The completion travels inside it and must hold a callable, as
 * it is called unchecked.
 */
#include "Workspace.h"

#include "platform/foundation/Log.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace corvanto::appkit {
namespace {

// org.freedesktop.FileManager1, the file manager interface of freedesktop.org desktops.
constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";

std::string fileURI(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri;
  g_free(uri);
  g_object_unref(file);
  return text;
}

std::string parentFolder(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFile* parent = g_file_get_parent(file);
  // The root folder has no parent and stands for itself.
  char* parentPath = g_file_get_path(parent != nullptr ? parent : file);
  std::string text = parentPath != nullptr ? parentPath : "/";
  g_free(parentPath);
  if (parent != nullptr) g_object_unref(parent);
  g_object_unref(file);
  return text;
}

// Takes the completion through a GIO callback's user data.
struct Launch {
  std::string uri;
  Workspace::Completion completion;
};

void launchDefault(std::unique_ptr<Launch> launch) {
  // Copied out because the call below both reads the URI and releases the launch, and C++ does not
  // fix the order in which arguments are evaluated.
  const std::string uri = launch->uri;
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
        GError* error = nullptr;
        const bool launched = g_app_info_launch_default_for_uri_finish(result, &error);
        if (!launched) {
          foundation::systemLog("opening " + launch->uri + " failed: " + error->message);
          g_error_free(error);
        }
        launch->completion(launched);
      },
      launch.release());
}

// Carries the folder from the start, so that the fallback can run after either asynchronous step
// without the original arguments.
struct Reveal {
  std::string uri;
  std::string folder;
  Workspace::Completion completion;
};

// No file manager answered: the folder goes to its default application.
void openFolderInstead(std::unique_ptr<Reveal> reveal, GError* error) {
  foundation::systemLog("no file manager showed " + reveal->uri + " (" + error->message +
                        "); opening its folder instead");
  g_error_free(error);
  // The completion now reports on the folder: true means that it opened, not that the item was
  // selected. The error is owned here and is freed once its message has been logged.
  Workspace::openFile(reveal->folder, std::move(reveal->completion));
}

void onShowItems(GObject* connection, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
  // A null reply comes with the error set, which openFolderInstead takes over and frees.
  if (reply == nullptr) {
    openFolderInstead(std::move(reveal), error);
    return;
  }
  g_variant_unref(reply);
  reveal->completion(true);
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    openFolderInstead(std::move(reveal), error);
    return;
  }
  // These pointers outlive the release below, since the Reveal stays on the heap until onShowItems
  // takes it, and the variant copies the strings.
  const char* uris[] = {reveal->uri.c_str(), nullptr};
  // ShowItems(as uris, s startup_id); no startup notification id is known here.
  g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         &onShowItems, reveal.release());
  // The pending call holds its own reference to the connection, so this one can go at once.
  g_object_unref(bus);
}

}  // namespace

// For "/data/a/b.txt" with an empty rootFolder, the fallback folder is "/data/a".
void Workspace::selectFile(const std::string& path, const std::string& rootFolder, Completion completion) {
  auto reveal = std::make_unique<Reveal>(
      Reveal{fileURI(path), rootFolder.empty() ? parentFolder(path) : rootFolder, std::move(completion)});
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &onSessionBus, reveal.release());
}

void Workspace::openFile(const std::string& path, Completion completion) {
  launchDefault(std::make_unique<Launch>(Launch{fileURI(path), std::move(completion)}));
}

// The URL is passed on as given, whereas openFile first turns its path into a URI.
void Workspace::openURL(const std::string& url, Completion completion) {
  launchDefault(std::make_unique<Launch>(Launch{url, std::move(completion)}));
}

}  // namespace corvanto::appkit
