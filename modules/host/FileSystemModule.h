#pragma once

#include "Module.h"

namespace corvanto::host {

// Read-only file-system access for the bundle: list a folder, stat an item, test a path, and
// the home and videos folders as constants.
class FileSystemModule final : public Module {
 public:
  std::string moduleName() const override { return "FileSystem"; }
  std::optional<Value> constantsToExport() override;
  std::vector<Method> methods() override;
};

inline constexpr const char* kFileSystemErrorDomain = "com.kesti.corvanto.filesystem";

}  // namespace corvanto::host
