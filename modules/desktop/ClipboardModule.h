#pragma once

#include "modules/host/Module.h"

namespace corvanto::desktop {

// "Clipboard": setString(text) puts plain text on the desktop's clipboard; getString() answers
// the text on it, or null when it holds none. Runs on the main thread, where GTK lives; with no
// display both reject.
class ClipboardModule final : public host::Module {
 public:
  std::string moduleName() const override { return "Clipboard"; }
  std::shared_ptr<dispatch::Queue> methodQueue() const override;
  std::vector<host::Method> methods() override;
};

inline constexpr const char* kClipboardErrorDomain = "com.kesti.corvanto.Clipboard";

}  // namespace corvanto::desktop
