#pragma once

#include "modules/host/Module.h"

namespace corvanto::desktop {

// "DocumentPicker": pickFolders() shows the desktop's folder chooser and resolves the chosen
// folders' paths, or [] when the user cancels. Runs on the main thread, where GTK lives; with
// no display it rejects.
class DocumentPickerModule final : public host::Module {
 public:
  std::string moduleName() const override { return "DocumentPicker"; }
  std::shared_ptr<dispatch::Queue> methodQueue() const override;
  std::vector<host::Method> methods() override;
};

inline constexpr const char* kDocumentPickerErrorDomain = "com.kesti.corvanto.documentpicker";

}  // namespace corvanto::desktop
