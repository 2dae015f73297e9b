/*
 * Keeps a map of text values in memory, filled once from a JSON file during construction and
 * written back whole on each real change. Loading tries the fast reader first and the general
 * parser second; content it cannot use goes through setAside, which ends in a notice or, when that
 * fails, in a refusal that blocks save for the rest of the run. Reads are answered from memory
 * alone, and edits pass through change, which replaces the map only after the file is written.
 */
#include "StorageModule.h"

#include "StringObject.h"

#include "modules/host/ModuleRegistry.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"

#include <ctime>

namespace corvanto::system {

using host::ArgumentKind;
using host::Arguments;
using host::asyncMethod;
using host::Method;
using host::Promise;
using host::Value;

namespace {

using foundation::FileManager;

constexpr std::int64_t kWriteFailed = -1;
// Bounds the search for a free name in setAside, so a folder full of copies ends in a failure
// instead of an endless loop.
constexpr int kMostCopiesADay = 1000;

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  // The separator depends on whether text is still empty: keys a and b give "a", "b".
  for (const auto& key : keys) text += (text.empty() ? "\"" : ", \"") + key + "\"";
  return text;
}

}  // namespace

StorageModule::StorageModule() : StorageModule(foundation::applicationStoragePath("defaultUser/Storage/storage.json")) {}

StorageModule::StorageModule(std::string filePath) : filePath_(std::move(filePath)) {
  FileManager::createDirectoryAtPath(foundation::stringByDeletingLastPathComponent(filePath_));
  load();
}

std::optional<Value> StorageModule::constantsToExport() {
  Value notices = Value::array();
  for (const auto& text : notices_) notices.push_back(text);
  return Value{{"notices", std::move(notices)}};
}

void StorageModule::notice(std::string text) {
  // Logged before the move below, which leaves text without its content.
  foundation::systemLogOnly("Storage: " + text);
  notices_.push_back(std::move(text));
}

// The two texts have different readers: reason becomes part of the rejection each later change
// gets from save, text joins the notices.
void StorageModule::refuse(std::string reason, std::string text) {
  refusal_ = std::move(reason);
  notice(std::move(text));
}

void StorageModule::load() {
  std::error_code error;
  const auto text = FileManager::contentsAtPath(filePath_, &error);
  if (!text) {
    // A missing file is the normal first run: no items, no notice, and changes may be written.
    if (error == std::errc::no_such_file_or_directory) return;
    // Writing now would replace what the file holds with what this run knows: nothing.
    refuse(filePath_ + " could not be read (" + error.message() + ")",
           "Corvanto cannot read its stored state " + filePath_ + " (" + error.message() +
               "), so it started without your settings and library and leaves the file as it is. "
               "Nothing you change is kept until the file can be read and Corvanto starts again.");
    return;
  }
  if (auto items = readStringObject(*text)) {
    items_ = std::move(*items);
    return;
  }
  // With exceptions off, a syntax error gives a discarded value, which is not an object either, so
  // empty, cut-off and array texts all take the branch below.
  const Value parsed = Value::parse(*text, nullptr, false);
  if (!parsed.is_object()) {
    const std::string fault = text->empty() ? "is empty" : "is not a JSON object";
    // The move takes the file away from filePath_, so the next save creates a new one and the
    // items start empty.
    if (const auto aside = setAside(*text, true, error)) {
      notice("Corvanto's stored state " + filePath_ + " " + fault + "; it is kept as " + *aside +
             ", and Corvanto started afresh.");
    } else {
      refuse(filePath_ + " " + fault + " and could not be set aside (" + error.message() + ")",
             "Corvanto's stored state " + filePath_ + " " + fault + " and could not be set aside (" +
                 error.message() + "), so Corvanto leaves it as it is and keeps nothing you change.");
    }
    return;
  }
  std::vector<std::string> unusable;
  // Text values are kept even when others are unusable: {"a": "1", "b": 2} loads a and reports b.
  for (const auto& [key, value] : parsed.items()) {
    if (value.is_string()) {
      items_[key] = value.get<std::string>();
    } else {
      unusable.push_back(key);
    }
  }
  if (!unusable.empty()) handleUnusableValues(*text, unusable);
}

// The next change drops these values, so the whole file is kept first; once per content, as a
// run may end before it changes anything and the next run finds the same file.
void StorageModule::handleUnusableValues(const std::string& text, const std::vector<std::string>& keys) {
  const std::string values = (keys.size() == 1 ? "the value of " : "the values of ") + joined(keys);
  std::error_code error;
  if (const auto aside = setAside(text, false, error)) {
    notice("Corvanto's stored state " + filePath_ + " holds " + values + " in a form it cannot use; a copy of the "
           "whole file is kept as " + *aside + ".");
  } else {
    // The text items already loaded stay readable; only changes are refused.
    refuse(filePath_ + " holds " + values + ", which could not be copied aside (" + error.message() + ")",
           "Corvanto's stored state " + filePath_ + " holds " + values + " in a form it cannot use, and no copy "
           "could be made (" + error.message() + "), so Corvanto keeps nothing you change.");
  }
}

std::optional<std::string> StorageModule::setAside(const std::string& text, bool move, std::error_code& error) const {
  const std::string folder = foundation::stringByDeletingLastPathComponent(filePath_);
  std::string name = foundation::lastPathComponent(filePath_);
  const std::string extension = foundation::pathExtension(name);
  // Cuts the extension and its dot: storage.json has 12 characters, less 4 and 1 leaves "storage".
  if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
  const std::string prefix = name + "-set-aside-";
  // Copies of any day are compared by their full content, so an unchanged file does not gain a new
  // copy at each start. A folder that cannot be listed counts as holding none. A move skips this,
  // as the file has to leave its place anyway.
  if (!move) {
    const auto entries = FileManager::contentsOfDirectoryAtPath(folder).value_or(std::vector<FileManager::Entry>{});
    for (const auto& entry : entries) {
      if (entry.isDirectory || entry.name.rfind(prefix, 0) != 0) continue;
      const std::string path = foundation::stringByAppendingPathComponent(folder, entry.name);
      if (FileManager::contentsAtPath(path) == text) return path;
    }
  }
  const std::string stem = foundation::stringByAppendingPathComponent(folder, prefix + today());
  const std::string suffix = extension.empty() ? "" : "." + extension;
  // The first name has no number, the next ones count from 2: storage-set-aside-DATE.json, then
  // storage-set-aside-DATE-2.json. Only a name already taken leads to the next try; another error
  // ends the search and stays in error for the caller's message.
  for (int number = 1; number <= kMostCopiesADay; ++number) {
    std::string path = stem;
    if (number > 1) path.append("-").append(std::to_string(number));
    path.append(suffix);
    const bool made = move ? FileManager::moveItemAtPath(filePath_, path, &error)
                           : FileManager::createFileAtPath(path, text, &error);
    if (made) return path;
    if (error != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> StorageModule::save(const std::map<std::string, std::string>& items) const {
  // Checked before anything is written, as the file still holds content of which no copy exists.
  if (refusal_) return "not written: " + *refusal_ + ", and writing it would lose what it holds";
  Value object = Value::object();
  for (const auto& [key, value] : items) object[key] = value;
  // The replace handler writes U+FFFD for bytes that are not UTF-8, where the default one would
  // throw.
  const std::string text = object.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
  std::error_code error;
  if (!FileManager::writeContentsAtomically(filePath_, text, &error)) {
    return "cannot write " + filePath_ + ": " + error.message();
  }
  return std::nullopt;
}

// Edits a copy, so a failed write leaves items_ as it was. An edit without effect, such as setting
// the same value or removing an absent key, resolves without touching the file, even while changes
// are refused.
void StorageModule::change(Promise promise, const std::function<void(std::map<std::string, std::string>&)>& edit) {
  auto changed = items_;
  edit(changed);
  if (changed == items_) {
    promise.resolve(Value());
    return;
  }
  if (auto failure = save(changed)) {
    promise.reject(host::makeRejection(kStorageErrorDomain, kWriteFailed, *failure));
    return;
  }
  // Comes after the save, so getItem does not show a value whose change was rejected.
  items_ = std::move(changed);
  promise.resolve(Value());
}

std::vector<Method> StorageModule::methods() {
  return {
      asyncMethod("getItem", {{"key", ArgumentKind::String, true}},
                  [this](const Arguments& arguments, Promise promise) {
                    const auto found = items_.find(arguments[0].get<std::string>());
                    // An absent key resolves to null, which keeps it apart from a stored empty
                    // text.
                    promise.resolve(found == items_.end() ? Value() : Value(found->second));
                  }),
      asyncMethod("setItem", {{"key", ArgumentKind::String, true}, {"value", ArgumentKind::String, true}},
                  [this](const Arguments& arguments, Promise promise) {
                    // Capturing by reference works because change runs the edit before it returns.
                    change(promise, [&](auto& items) {
                      items[arguments[0].get<std::string>()] = arguments[1].get<std::string>();
                    });
                  }),
      asyncMethod("removeItem", {{"key", ArgumentKind::String, true}},
                  [this](const Arguments& arguments, Promise promise) {
                    change(promise, [&](auto& items) { items.erase(arguments[0].get<std::string>()); });
                  }),
      asyncMethod("getAllKeys", {},
                  [this](const Arguments&, Promise promise) {
                    Value keys = Value::array();
                    for (const auto& [key, value] : items_) keys.push_back(key);
                    promise.resolve(std::move(keys));
                  }),
      asyncMethod("clear", {}, [this](const Arguments&, Promise promise) {
        change(promise, [](auto& items) { items.clear(); });
      }),
  };
}

CORVANTO_EXPORT_MODULE(StorageModule);

}  // namespace corvanto::system
