/*
 * Turns native key facts into the events the script hears, and filters them by the keys it listed.
 * keyboardEvent() works out the arrow, Tab and Escape facts from the character and key code, then
 * keyIsValid() picks the name to report; no name means no event. modifierChange() handles Command
 * and Shift on their own, without a list of keys.
 */
#include "KeyConversion.h"

#include "platform/appkit/Event.h"

#include <algorithm>

namespace corvanto::host::views {
namespace {

namespace KeyCode = appkit::KeyCode;
namespace FunctionKey = appkit::FunctionKey;
using namespace appkit::ModifierFlag;

// The first code point of UTF-8 text; 0 for empty or malformed text.
char32_t firstCharacter(const std::string& text) {
  // The lead byte gives the length and the top bits, and each continuation byte adds six more. For
  // C3 A9 the lead leaves 3, and 3 shifted by six plus 0x29 is 0xE9, "é". A sequence cut short or
  // with a wrong continuation byte gives 0.
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  int length;
  char32_t value;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (static_cast<int>(text.size()) < length) return 0;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  return value;
}

bool holds(const ValidKeys& validKeys, const std::string& key) {
  // A list that was not set matches nothing, just like an empty one.
  return validKeys && std::find(validKeys->begin(), validKeys->end(), key) != validKeys->end();
}

}  // namespace

std::optional<std::string> keyIsValid(const std::string& key, bool left, bool right, bool up, bool down, bool tab,
                                      bool escape, const ValidKeys& validKeys) {
  // Named keys are tried before the raw text, and the answer has one spelling whichever the script
  // listed: "Esc" in the list still reports "Escape", and "\r" reports "Enter". An arrow that is
  // not listed by name falls through to the comparison of its text.
  if (tab && holds(validKeys, "Tab")) return "Tab";
  if (escape && (holds(validKeys, "Esc") || holds(validKeys, "Escape"))) return "Escape";
  if (key == "\r" && (holds(validKeys, "Enter") || holds(validKeys, "\r"))) return "Enter";
  if (left && holds(validKeys, "ArrowLeft")) return "ArrowLeft";
  if (right && holds(validKeys, "ArrowRight")) return "ArrowRight";
  if (up && holds(validKeys, "ArrowUp")) return "ArrowUp";
  if (down && holds(validKeys, "ArrowDown")) return "ArrowDown";
  // A key without text (a dead key, say) names nothing the script could have listed.
  if (!key.empty() && holds(validKeys, key)) return key;
  return std::nullopt;
}

std::optional<KeyboardEvent> keyboardEvent(const KeyFacts& event, bool press, int tag, const ValidKeys& validKeys) {
  KeyboardEvent result;
  result.target = tag;
  result.down = press;
  std::string key = event.charactersIgnoringModifiers;
  switch (firstCharacter(key)) {
    case FunctionKey::UpArrow: result.upArrowKey = true; break;
    case FunctionKey::DownArrow: result.downArrowKey = true; break;
    case FunctionKey::LeftArrow: result.leftArrowKey = true; break;
    case FunctionKey::RightArrow: result.rightArrowKey = true; break;
    default:
      // The list is searched for this word instead of the character the key produced, so the
      // script must list "delete" to hear it.
      if (event.keyCode == KeyCode::Delete) key = "delete";
  }
  const bool tab = event.keyCode == KeyCode::Tab;
  const bool escape = event.keyCode == KeyCode::Escape;

  const std::pair<std::uint64_t, bool KeyboardEvent::*> modifiers[] = {
      {CapsLock, &KeyboardEvent::capsLockKey},     {Shift, &KeyboardEvent::shiftKey},
      {Control, &KeyboardEvent::ctrlKey},          {Option, &KeyboardEvent::altKey},
      {Command, &KeyboardEvent::metaKey},          {NumericPad, &KeyboardEvent::numericPadKey},
      {Help, &KeyboardEvent::helpKey},             {Function, &KeyboardEvent::fnKey},
  };
  for (const auto& [flag, member] : modifiers) {
    if (event.modifierFlags & flag) {
      result.*member = true;
      break;
    }
  }

  auto name = keyIsValid(key, result.leftArrowKey, result.rightArrowKey, result.upArrowKey, result.downArrowKey, tab,
                         escape, validKeys);
  // A key the script did not list gives no event, whatever fields were filled in above.
  if (!name) return std::nullopt;
  result.key = std::move(*name);
  return result;
}

std::optional<ModifierChange> modifierChange(unsigned keyCode, std::uint64_t modifierFlags, int tag) {
  bool press;
  ModifierChange change;
  if (keyCode == KeyCode::Command) {
    // The flags describe the state after the change, so the key's own bit tells the direction:
    // still set means pressed, clear means released.
    press = (modifierFlags & Command) != 0;
    change.logLine = press ? "Command key is down" : "Command key is up";
    change.event.key = "command";
  } else if (keyCode == KeyCode::Shift) {
    press = (modifierFlags & Shift) != 0;
    change.logLine = press ? "Shift key is down" : "Shift key is up";
    change.event.key = "shift";
  } else {
    // Other key codes, Control or Option among them, produce no change here.
    return std::nullopt;
  }
  change.event.target = tag;
  change.event.down = press;
  change.event.metaKey = true;
  return change;
}

}  // namespace corvanto::host::views
