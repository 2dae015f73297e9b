#pragma once

#include "modules/host/Module.h"

namespace corvanto::system {

// File-system access for the bundle: list a folder, stat an item, test a path, remove a file of
// the application's own data folder (never anything else), and the home and videos folders as
// constants. Paths are script paths (platform/foundation/ScriptPath.h).
class FileSystemModule final : public host::Module {
 public:
  std::string moduleName() const override { return "FileSystem"; }
  std::optional<host::Value> constantsToExport() override;
  std::vector<host::Method> methods() override;
};

inline constexpr const char* kFileSystemErrorDomain = "com.kesti.corvanto.filesystem";

}  // namespace corvanto::system
