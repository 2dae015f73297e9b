#pragma once

#include "modules/host/Module.h"

#include <map>
#include <string>
#include <vector>

namespace corvanto::system {

// Persistent key-value storage of text values, kept in one JSON file below the
// application-support folder. Every change rewrites the file atomically and durably (temporary
// file, fsync, rename, fsync of the folder), so a crash or a power cut leaves either the old or
// the new content.
//
// What the file held is never lost without a copy: a file that is not a JSON object is moved
// aside before the module starts afresh; a file with values that are not text is copied aside
// whole (once per content) before a change drops them; a file that cannot be read is left alone,
// and every change is refused for the rest of the run. The constant `notices` lists one sentence
// for the person per such event, naming the file and where its content went.
class StorageModule final : public host::Module {
 public:
  StorageModule();
  explicit StorageModule(std::string filePath);

  std::string moduleName() const override { return "Storage"; }
  std::optional<host::Value> constantsToExport() override;
  std::vector<host::Method> methods() override;

  const std::string& filePath() const { return filePath_; }
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  void load();
  void handleUnusableValues(const std::string& text, const std::vector<std::string>& keys);
  // Where `text` is kept beside the file under a name with today's date: the file itself moved
  // there (`move`), or a copy, where an earlier copy of the same content serves. Absent when it
  // failed, with the reason in `error`.
  std::optional<std::string> setAside(const std::string& text, bool move, std::error_code& error) const;
  void notice(std::string text);
  void refuse(std::string reason, std::string text);
  // Answers why the file could not be written; the items in memory are then left unchanged.
  std::optional<std::string> save(const std::map<std::string, std::string>& items) const;
  void change(host::Promise promise, const std::function<void(std::map<std::string, std::string>&)>& edit);

  std::string filePath_;
  // The fields below are set in the constructor; then only items_ changes, on the method queue.
  std::map<std::string, std::string> items_;
  // Why no change may be written this run, when one must not.
  std::optional<std::string> refusal_;
  std::vector<std::string> notices_;
};

inline constexpr const char* kStorageErrorDomain = "com.kesti.corvanto.storage";

}  // namespace corvanto::system
