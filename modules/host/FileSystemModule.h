#pragma once

#include "Module.h"

namespace corvanto::host {

// File-system access for the bundle: list a folder, stat an item, test a path, remove a file of
// the application's own data folder (never anything else), and the home and videos folders as
// constants. Paths are script paths (platform/foundation/ScriptPath.h).
class FileSystemModule final : public Module {
 public:
  std::string moduleName() const override { return "FileSystem"; }
  std::optional<Value> constantsToExport() override;
  std::vector<Method> methods() override;
};

inline constexpr const char* kFileSystemErrorDomain = "com.kesti.corvanto.filesystem";

}  // namespace corvanto::host
