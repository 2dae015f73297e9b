#pragma once

#include "Module.h"

#include <map>
#include <string>

namespace corvanto::host {

// Persistent key-value storage of text values, kept in one JSON file below the
// application-support folder. Every change rewrites the file atomically (temporary file,
// fsync, rename), so a crash leaves either the old or the new content.
class StorageModule final : public Module {
 public:
  StorageModule();
  explicit StorageModule(std::string filePath);

  std::string moduleName() const override { return "Storage"; }
  std::vector<Method> methods() override;

  const std::string& filePath() const { return filePath_; }

 private:
  void load();
  // Answers why the file could not be written; the items in memory are then left unchanged.
  std::optional<std::string> save(const std::map<std::string, std::string>& items) const;
  void change(Promise promise, const std::function<void(std::map<std::string, std::string>&)>& edit);

  std::string filePath_;
  // Touched only on the method queue (and in the constructor).
  std::map<std::string, std::string> items_;
};

inline constexpr const char* kStorageErrorDomain = "com.kesti.corvanto.storage";

}  // namespace corvanto::host
