/*
 * Keeps a map of text values in memory and mirrors it to a JSON file. Construction reads the file
 * once through load(); after that, lookups and key listings are answered from the map without
 * touching the disk. The three changing methods hand an edit to change(), which applies it to a
 * copy, has save() write that copy, and adopts it once the write succeeded. The outcome goes back
 * to the caller through the promise.
 */
#include "StorageModule.h"

#include "ModuleRegistry.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace corvanto::host {
namespace {

constexpr std::int64_t kWriteFailed = -1;

// write() may take fewer bytes than asked, so the loop resumes where it stopped: if 6 of 10 bytes
// are taken, the next call starts at offset 6 with 4 left. A signal interruption is retried; empty
// text succeeds without a write.
bool writeAll(int descriptor, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

StorageModule::StorageModule() : StorageModule(foundation::applicationStoragePath("defaultUser/Storage/storage.json")) {}

StorageModule::StorageModule(std::string filePath) : filePath_(std::move(filePath)) {
  // The folder must exist before the first save(), since open() creates the file but not its
  // parent directories.
  foundation::FileManager::createDirectoryAtPath(foundation::stringByDeletingLastPathComponent(filePath_));
  load();
}

void StorageModule::load() {
  std::ifstream file(filePath_, std::ios::binary);
  // A file that cannot be opened, as on the first run, leaves the map empty.
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so takes the same path below as a valid array or number. An empty file does too.
  const Value parsed = Value::parse(text.str(), nullptr, false);
  if (parsed.is_object()) {
    for (const auto& [key, value] : parsed.items()) {
      if (value.is_string()) items_[key] = value.get<std::string>();
    }
    return;
  }
  // Unreadable content is kept aside rather than overwritten by the next change.
  const std::string aside = filePath_ + ".unreadable-" + std::to_string(std::time(nullptr));
  std::rename(filePath_.c_str(), aside.c_str());
  foundation::systemLog("Storage: " + filePath_ + " is not a JSON object; moved to " + aside);
}

std::optional<std::string> StorageModule::save(const std::map<std::string, std::string>& items) const {
  Value object = Value::object();
  for (const auto& [key, value] : items) object[key] = value;
  // The replace handler substitutes invalid UTF-8 in the output, where the default handler would
  // throw.
  const std::string text = object.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
  const std::string temporary = filePath_ + ".tmp";
  // Truncation clears what an interrupted earlier save may have left under this name; a newly
  // created file is accessible to its owner alone.
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return "cannot write " + temporary + ": " + std::strerror(errno);
  const bool written = writeAll(descriptor, text) && ::fsync(descriptor) == 0;
  // Saved at once because close() may overwrite errno before the message is built.
  const int writeError = errno;
  ::close(descriptor);
  if (!written || std::rename(temporary.c_str(), filePath_.c_str()) != 0) {
    const std::string reason = std::strerror(written ? errno : writeError);
    ::unlink(temporary.c_str());
    return "cannot write " + filePath_ + ": " + reason;
  }
  return std::nullopt;
}

void StorageModule::change(Promise promise, const std::function<void(std::map<std::string, std::string>&)>& edit) {
  auto changed = items_;
  edit(changed);
  // An edit without effect, such as removing an absent key or setting the same text again,
  // resolves without rewriting the file.
  if (changed == items_) {
    promise.resolve(Value());
    return;
  }
  if (auto failure = save(changed)) {
    promise.reject(host::makeRejection(kStorageErrorDomain, kWriteFailed, *failure));
    return;
  }
  items_ = std::move(changed);
  promise.resolve(Value());
}

std::vector<Method> StorageModule::methods() {
  return {
      asyncMethod("getItem", {{"key", ArgumentKind::String, true}},
                  [this](const Arguments& arguments, Promise promise) {
                    const auto found = items_.find(arguments[0].get<std::string>());
                    // A missing key resolves to null, which keeps it distinct from a stored empty
                    // string.
                    promise.resolve(found == items_.end() ? Value() : Value(found->second));
                  }),
      asyncMethod("setItem", {{"key", ArgumentKind::String, true}, {"value", ArgumentKind::String, true}},
                  [this](const Arguments& arguments, Promise promise) {
                    // Capturing by reference is enough here, as change() runs the edit before it
                    // returns.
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
                    // Keys come out in the map's sorted order, not in the order they were set.
                    for (const auto& [key, value] : items_) keys.push_back(key);
                    promise.resolve(std::move(keys));
                  }),
      asyncMethod("clear", {}, [this](const Arguments&, Promise promise) {
        change(promise, [](auto& items) { items.clear(); });
      }),
  };
}

CORVANTO_EXPORT_MODULE(StorageModule);

}  // namespace corvanto::host
