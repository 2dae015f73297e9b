/*
 * Keeps window frames as small JSON objects, one file for each name, and reads them back strictly.
 * The writer and the reader agree only through the path function and the key names, so a key
 * renamed on one side makes the other lose frames already kept. Reading answers none for a frame
 * it cannot use, and writing replaces the file atomically.
 */
#include "WindowFrameStore.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/Value.h"

namespace corvanto::appkit {
namespace {

std::string pathFor(const std::string& name) {
  return foundation::stringByAppendingPathComponent(foundation::applicationStorageDirectory(),
                                                    "window-" + name + ".json");
}

}  // namespace

std::optional<SavedFrame> loadFrame(const std::string& name) {
  const auto text = foundation::FileManager::contentsAtPath(pathFor(name));
  if (!text) return std::nullopt;
  // Text that is not JSON gives a discarded value here, not an exception; it is no object, so
  // number() finds nothing in it.
  const foundation::Value stored = foundation::Value::parse(*text, nullptr, false);
  const auto number = [&](const char* key) -> std::optional<int> {
    // The key must be known to exist before it is indexed, as the value is constant. A fraction
    // such as 640.5 is refused, not rounded.
    if (!stored.is_object() || !stored.contains(key) || !stored[key].is_number_integer()) return std::nullopt;
    return stored[key].get<int>();
  };
  const auto x = number("x"), y = number("y"), width = number("width"), height = number("height");
  // A frame written by hand or half-read is no frame: the window opens in the middle.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  // A missing flag reads as false and does not cost the frame.
  const bool maximized =
      stored.contains("maximized") && stored["maximized"].is_boolean() && stored["maximized"].get<bool>();
  return SavedFrame{*x, *y, *width, *height, maximized};
}

bool saveFrame(const std::string& name, const SavedFrame& frame) {
  const foundation::Value stored = {{"x", frame.x},         {"y", frame.y},
                                    {"width", frame.width}, {"height", frame.height},
                                    {"maximized", frame.maximized}};
  std::error_code error;
  foundation::FileManager::createDirectoryAtPath(foundation::applicationStorageDirectory());
  if (foundation::FileManager::writeContentsAtomically(pathFor(name), stored.dump(), &error)) return true;
  foundation::systemLog("cannot keep the window's place in " + pathFor(name) + ": " + error.message());
  return false;
}

}  // namespace corvanto::appkit
