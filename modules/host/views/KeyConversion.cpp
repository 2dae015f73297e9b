#include "KeyConversion.h"

#include <algorithm>

namespace corvanto::host::views {
namespace {

// AppKit's device-independent modifier flags, in the order the conversion reports them.
constexpr std::uint64_t kCapsLockFlag = 0x10000;
constexpr std::uint64_t kShiftFlag = 0x20000;
constexpr std::uint64_t kControlFlag = 0x40000;
constexpr std::uint64_t kOptionFlag = 0x80000;
constexpr std::uint64_t kCommandFlag = 0x100000;
constexpr std::uint64_t kNumericPadFlag = 0x200000;
constexpr std::uint64_t kHelpFlag = 0x400000;
constexpr std::uint64_t kFunctionFlag = 0x800000;

// AppKit's virtual key codes.
constexpr unsigned kTabKeyCode = 48;
constexpr unsigned kDeleteKeyCode = 51;
constexpr unsigned kEscapeKeyCode = 53;
constexpr unsigned kLeftCommandKeyCode = 55;
constexpr unsigned kLeftShiftKeyCode = 56;

// AppKit's function-key characters for the arrows.
constexpr char32_t kUpArrowCharacter = 0xF700;
constexpr char32_t kDownArrowCharacter = 0xF701;
constexpr char32_t kLeftArrowCharacter = 0xF702;
constexpr char32_t kRightArrowCharacter = 0xF703;

// The first code point of UTF-8 text; 0 for empty or malformed text.
char32_t firstCharacter(const std::string& text) {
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
  return validKeys && std::find(validKeys->begin(), validKeys->end(), key) != validKeys->end();
}

}  // namespace

std::optional<std::string> keyIsValid(const std::string& key, bool left, bool right, bool up, bool down, bool tab,
                                      bool escape, const ValidKeys& validKeys) {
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
    case kUpArrowCharacter: result.upArrowKey = true; break;
    case kDownArrowCharacter: result.downArrowKey = true; break;
    case kLeftArrowCharacter: result.leftArrowKey = true; break;
    case kRightArrowCharacter: result.rightArrowKey = true; break;
    default:
      if (event.keyCode == kDeleteKeyCode) key = "delete";
  }
  const bool tab = event.keyCode == kTabKeyCode;
  const bool escape = event.keyCode == kEscapeKeyCode;

  const std::pair<std::uint64_t, bool KeyboardEvent::*> modifiers[] = {
      {kCapsLockFlag, &KeyboardEvent::capsLockKey},     {kShiftFlag, &KeyboardEvent::shiftKey},
      {kControlFlag, &KeyboardEvent::ctrlKey},          {kOptionFlag, &KeyboardEvent::altKey},
      {kCommandFlag, &KeyboardEvent::metaKey},          {kNumericPadFlag, &KeyboardEvent::numericPadKey},
      {kHelpFlag, &KeyboardEvent::helpKey},             {kFunctionFlag, &KeyboardEvent::fnKey},
  };
  for (const auto& [flag, member] : modifiers) {
    if (event.modifierFlags & flag) {
      result.*member = true;
      break;
    }
  }

  auto name = keyIsValid(key, result.leftArrowKey, result.rightArrowKey, result.upArrowKey, result.downArrowKey, tab,
                         escape, validKeys);
  if (!name) return std::nullopt;
  result.key = std::move(*name);
  return result;
}

std::optional<ModifierChange> modifierChange(unsigned keyCode, std::uint64_t modifierFlags, int tag) {
  bool press;
  ModifierChange change;
  if (keyCode == kLeftCommandKeyCode) {
    press = (modifierFlags & kCommandFlag) != 0;
    change.logLine = press ? "Command key is down" : "Command key is up";
    change.event.key = "command";
  } else if (keyCode == kLeftShiftKeyCode) {
    press = (modifierFlags & kShiftFlag) != 0;
    change.logLine = press ? "Shift key is down" : "Shift key is up";
    change.event.key = "shift";
  } else {
    return std::nullopt;
  }
  change.event.target = tag;
  change.event.down = press;
  change.event.metaKey = true;
  return change;
}

}  // namespace corvanto::host::views
