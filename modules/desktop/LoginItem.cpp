#include "LoginItem.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DesktopEntry.h"
#include "platform/foundation/Path.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace corvanto::desktop {

CORVANTO_EXPORT_MODULE(LoginItem);

namespace {

enum Code : std::int64_t {
  kUnnamableProgram = -1,
  kCannotCreateFolder = -2,
  kCannotWriteEntry = -3,
  kCannotRemoveEntry = -4,
};

constexpr const char* kGroup = "Desktop Entry";

host::Rejection failure(Code code, std::string message) {
  return host::makeRejection(kLoginItemErrorDomain, code, std::move(message));
}

struct KeyFileUnref {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

// freedesktop.org autostart rules: an entry with Hidden=true counts as deleted;
// GNOME's X-GNOME-Autostart-enabled=false switches it off. One that cannot be read starts nothing.
bool entryStartsAtLogin(const std::string& path) {
  std::unique_ptr<GKeyFile, KeyFileUnref> file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return false;
  if (!g_key_file_has_group(file.get(), kGroup)) return false;
  const auto flag = [&file](const char* key, bool absent) {
    GError* error = nullptr;
    const bool value = g_key_file_get_boolean(file.get(), kGroup, key, &error);
    if (error == nullptr) return value;
    g_error_free(error);
    return absent;
  };
  return !flag("Hidden", false) && flag("X-GNOME-Autostart-enabled", true);
}

void enable(const host::Promise& promise) {
  const auto& bundle = foundation::Bundle::mainBundle();
  const std::string program = foundation::stringByAppendingPathComponent(bundle.bundlePath(), "bin/corvanto");
  const auto text = program.starts_with('/') ? LoginItem::entryText(program) : std::nullopt;
  if (!text) {
    promise.reject(failure(kUnnamableProgram, "cannot name the program in a desktop entry: " + program));
    return;
  }
  const std::string folder = foundation::autostartDirectory();
  // XDG Base Directory: missing folders are made with mode 0700.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    promise.reject(failure(kCannotCreateFolder, "cannot create the folder " + folder + ": " + std::strerror(errno)));
    return;
  }
  // A temporary file in the same folder, renamed over the entry: never half an entry.
  const std::string path = LoginItem::entryPath();
  GError* raw = nullptr;
  if (!g_file_set_contents_full(path.c_str(), text->data(), static_cast<gssize>(text->size()),
                                static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                   G_FILE_SET_CONTENTS_DURABLE),
                                0644, &raw)) {
    const std::unique_ptr<GError, ErrorFree> error(raw);
    promise.reject(failure(kCannotWriteEntry, "cannot write " + path + ": " + error->message));
    return;
  }
  promise.resolve(nullptr);
}

void disable(const host::Promise& promise) {
  const std::string path = LoginItem::entryPath();
  if (g_remove(path.c_str()) != 0 && errno != ENOENT) {
    promise.reject(failure(kCannotRemoveEntry, "cannot remove " + path + ": " + std::strerror(errno)));
    return;
  }
  promise.resolve(nullptr);
}

}  // namespace

std::string LoginItem::entryPath() {
  return foundation::stringByAppendingPathComponent(foundation::autostartDirectory(),
                                                    std::string(foundation::kBundleIdentifier) + ".desktop");
}

std::optional<std::string> LoginItem::entryText(const std::string& programPath) {
  const auto exec = foundation::desktopEntryExecArgument(programPath);
  if (!exec) return std::nullopt;
  return std::string("[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Corvanto\n"
                     "Comment=Serve the videos of this computer to the TVs and phones of your home network\n"
                     "Exec=") +
         *exec +
         // Serving is what a login start is for; the window waits for the person to ask.
         " --background\n"
         "Icon=" +
         foundation::kBundleIdentifier +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::vector<host::Method> LoginItem::methods() {
  using host::ArgumentKind;

  return {
      host::asyncMethod("isEnabled", {},
                        [](const host::Arguments&, host::Promise promise) {
                          promise.resolve(entryStartsAtLogin(entryPath()));
                        }),
      host::asyncMethod("setEnabled", {{"enabled", ArgumentKind::Boolean, true}},
                        [](const host::Arguments& arguments, host::Promise promise) {
                          arguments[0].get<bool>() ? enable(promise) : disable(promise);
                        }),
  };
}

}  // namespace corvanto::desktop
