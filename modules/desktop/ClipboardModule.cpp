/*
 * Puts plain text on the default display's clipboard and reads it back through GDK. Writing
 * settles its promise at once. Reading is asynchronous: the promise moves to the heap, travels
 * through GDK as the callback's data and is settled in onTextRead().
 */
#include "ClipboardModule.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"

#include "platform/dispatch/MainQueue.h"

#include <gdk/gdk.h>

namespace corvanto::desktop {

using host::ArgumentKind;
using host::Arguments;
using host::asyncMethod;
using host::makeRejection;
using host::Method;
using host::Promise;

namespace {

constexpr std::int64_t kNoDisplay = -1;
constexpr std::int64_t kReadFailed = -2;

// A null return means the promise is already rejected, so the caller must just return. The
// clipboard belongs to the display and must not be unreferenced.
GdkClipboard* displayClipboard(const Promise& promise) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    promise.reject(makeRejection(kClipboardErrorDomain, kNoDisplay, "there is no desktop clipboard without a display"));
    return nullptr;
  }
  return gdk_display_get_clipboard(display);
}

void onTextRead(GObject* clipboard, GAsyncResult* result, gpointer data) {
  // Takes back the promise that getString allocated, so that it is freed on each way out.
  const std::unique_ptr<Promise> promise(static_cast<Promise*>(data));
  GError* error = nullptr;
  char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, &error);
  if (text != nullptr) {
    // Empty text is not null: it resolves as an empty string, while a clipboard without text
    // resolves as null.
    promise->resolve(std::string(text));
    g_free(text);
    return;
  }
  // Nobody owns the clipboard (not found), or its owner offers no form of text (not supported).
  if (error == nullptr || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
    promise->resolve(nullptr);
  } else {
    promise->reject(makeRejection(kClipboardErrorDomain, kReadFailed, std::string("cannot read the clipboard: ") + error->message));
  }
  g_clear_error(&error);
}

}  // namespace

// An empty owner with a non-null address gives a pointer that can be used but counts no
// references, so dropping the last copy destroys nothing.
std::shared_ptr<dispatch::Queue> ClipboardModule::methodQueue() const {
  // The main queue lives for the whole process; nothing is owned here.
  return std::shared_ptr<dispatch::Queue>(std::shared_ptr<void>(), &dispatch::mainQueue());
}

std::vector<Method> ClipboardModule::methods() {
  return {
      asyncMethod("setString", {{"text", ArgumentKind::String, true}},
                  [](const Arguments& arguments, Promise promise) {
                    GdkClipboard* clipboard = displayClipboard(promise);
                    if (clipboard == nullptr) return;
                    gdk_clipboard_set_text(clipboard, arguments[0].get<std::string>().c_str());
                    promise.resolve(nullptr);
                  }),
      asyncMethod("getString", {},
                  [](const Arguments&, Promise promise) {
                    GdkClipboard* clipboard = displayClipboard(promise);
                    if (clipboard == nullptr) return;
                    // The promise has to outlive this lambda, because the callback runs later from
                    // the main loop. The null argument means that the read cannot be cancelled.
                    gdk_clipboard_read_text_async(clipboard, nullptr, &onTextRead, new Promise(std::move(promise)));
                  }),
  };
}

CORVANTO_EXPORT_MODULE(ClipboardModule);

}  // namespace corvanto::desktop
