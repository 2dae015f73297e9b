#pragma once

#include "KeyboardEvent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::host::views {

// What the generic view reads of a key event: the AppKit virtual key code, the AppKit modifier
// flags and the key's text without modifiers.
struct KeyFacts {
  unsigned keyCode = 0;
  std::uint64_t modifierFlags = 0;
  std::string charactersIgnoringModifiers;
};

// A list of valid keys the script set; absent when it set none, which claims nothing.
using ValidKeys = std::optional<std::vector<std::string>>;

// The key name to report for a key, by the filtering table: Tab, Escape, Enter, the four
// arrows, then the key text itself when the list holds it; absent when the key is not claimed.
std::optional<std::string> keyIsValid(const std::string& key, bool left, bool right, bool up, bool down, bool tab,
                                      bool escape, const ValidKeys& validKeys);

// Converts a key press or release on the view with this tag; absent lets the key go on to the
// next responder. Only the first modifier set, in AppKit's flag order, is reported.
std::optional<KeyboardEvent> keyboardEvent(const KeyFacts& event, bool press, int tag, const ValidKeys& validKeys);

// A change of the left Command or left Shift key: the line for the system log and the
// keyboard-event object it sends (meta set for both keys); absent for every other key.
struct ModifierChange {
  std::string logLine;
  KeyboardEvent event;
};
std::optional<ModifierChange> modifierChange(unsigned keyCode, std::uint64_t modifierFlags, int tag);

}  // namespace corvanto::host::views
