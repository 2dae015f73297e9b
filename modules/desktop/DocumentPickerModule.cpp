/*
 * Shows the native folder chooser and resolves the script's promise with the paths of the chosen
 * folders. The call returns once the chooser is shown; the response handler holds a copy of the
 * promise and settles it when the user answers. One static pointer ties the two together and
 * limits the module to one chooser at a time.
 */
#include "DocumentPickerModule.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"

#include "platform/dispatch/MainQueue.h"

#include <gdkmm/display.h>
#include <giomm/file.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

namespace corvanto::desktop {

using host::Arguments;
using host::asyncMethod;
using host::makeRejection;
using host::Method;
using host::Promise;
using host::Value;

namespace {

constexpr std::int64_t kNoDisplay = -1;
constexpr std::int64_t kAlreadyOpen = -2;

// The window the chooser belongs to: the one with the focus, else any.
Gtk::Window* ownerWindow() {
  // With two visible windows and the second active, the first is remembered but the second
  // returned; with neither active, the first is returned. Null means that no window is visible.
  Gtk::Window* any = nullptr;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (!window->get_visible()) continue;
    if (window->is_active()) return window;
    if (!any) any = window;
  }
  return any;
}

}  // namespace

std::shared_ptr<dispatch::Queue> DocumentPickerModule::methodQueue() const {
  // The main queue lives for the whole process; nothing is owned here.
  return std::shared_ptr<dispatch::Queue>(std::shared_ptr<void>(), &dispatch::mainQueue());
}

std::vector<Method> DocumentPickerModule::methods() {
  return {
      asyncMethod("pickFolders", {}, [](const Arguments&, Promise promise) {
        // GTK does not own a native chooser, so this reference keeps it alive after the lambda
        // returns. Being non-null, it also marks the chooser as open.
        static Glib::RefPtr<Gtk::FileChooserNative> open;
        if (!gdk_display_get_default()) {
          promise.reject(makeRejection(kDocumentPickerErrorDomain, kNoDisplay,
                                                   "there is no window to choose folders from"));
          return;
        }
        if (open) {
          promise.reject(makeRejection(kDocumentPickerErrorDomain, kAlreadyOpen,
                                                   "the folder chooser is already open"));
          return;
        }
        open = Gtk::FileChooserNative::create("Choose video folders", Gtk::FileChooser::Action::SELECT_FOLDER);
        open->set_select_multiple(true);
        open->set_modal(true);
        if (Gtk::Window* owner = ownerWindow()) open->set_transient_for(*owner);
        open->signal_response().connect([promise](int response) {
          // Any response but ACCEPT leaves the array empty, so cancelling resolves with an empty
          // list and does not reject.
          Value paths = Value::array();
          if (response == Gtk::ResponseType::ACCEPT) {
            // The C list: giomm cannot wrap GIO's private GFile classes through the list's items.
            GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(open->gobj()));
            for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
              GFile* file = G_FILE(g_list_model_get_item(files, i));
              // A location with no local path gives null and is left out, so the list can be
              // shorter than the selection.
              if (char* path = g_file_get_path(file)) {
                paths.push_back(std::string(path));
                g_free(path);
              }
              g_object_unref(file);
            }
            g_object_unref(files);
          }
          open->hide();
          // Comes after the files are read from the chooser; from here on pickFolders can open a
          // new one.
          open.reset();
          promise.resolve(std::move(paths));
        });
        open->show();
      }),
  };
}

CORVANTO_EXPORT_MODULE(DocumentPickerModule);

}  // namespace corvanto::desktop
