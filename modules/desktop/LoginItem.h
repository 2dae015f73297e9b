#pragma once

#include "modules/host/Module.h"

#include <optional>
#include <string>
#include <vector>

namespace corvanto::desktop {

inline constexpr const char* kLoginItemErrorDomain = "com.kesti.corvanto.LoginItem";

// "LoginItem": starts Corvanto when the user logs in, as an XDG autostart entry for the running
// bundle's bin/corvanto. isEnabled() answers whether the session would start it; setEnabled
// writes or removes the entry. Runs on the host's queue: it only touches files.
class LoginItem final : public host::Module {
 public:
  std::string moduleName() const override { return "LoginItem"; }
  std::vector<host::Method> methods() override;

  // The autostart entry that starts this program.
  static std::string entryPath();
  // The entry's text for the program at this absolute path; absent when an entry cannot name it.
  static std::optional<std::string> entryText(const std::string& programPath);
};

}  // namespace corvanto::desktop
