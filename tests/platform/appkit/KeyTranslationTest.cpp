/*
 * Checks how Linux key codes, GDK modifier state and GDK keyvals become AppKit's key codes, flags
 * and characters. The functions are called directly on constants, with no window or event
 * involved. One key press is translated along separate paths: the evdev code gives the key code,
 * which in turn gives the kind flags, while the keyval gives the characters and any modifier
 * change.
 */
#include "platform/appkit/Event.h"
#include "platform/appkit/KeyTranslation.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

namespace corvanto::appkit {
namespace {

// The input is the raw evdev code; X keycodes are 8 higher, so A is 30 here and not 38. Left and
// right keys of a pair keep separate codes. Unmapped input needs a value of its own, kNoKeyCode,
// because 0 is already the key code of A.
TEST(KeyTranslation, EvdevCodesGiveAppKitKeyCodes) {
  const struct {
    const char* key;
    unsigned evdev;
    std::uint16_t mac;
  } cases[] = {
      {"A", 30, 0},           {"Return", 28, 36},      {"Tab", 15, 48},          {"Space", 57, 49},
      {"Backspace", 14, 51},  {"Escape", 1, 53},       {"keypad Enter", 96, 76}, {"forward Delete", 111, 117},
      {"Left", 105, 123},     {"Right", 106, 124},     {"Down", 108, 125},       {"Up", 103, 126},
      {"left Super", 125, 55}, {"right Super", 126, 54}, {"left Shift", 42, 56},  {"right Shift", 54, 60},
      {"Caps Lock", 58, 57},  {"left Alt", 56, 58},    {"left Control", 29, 59}, {"right Alt", 100, 61},
      {"right Control", 97, 62}, {"S", 31, 1},         {"Z", 44, 6},             {"F1", 59, 122},
      {"no such key", 0, kNoKeyCode}, {"unknown code", 500, kNoKeyCode},
  };
  for (const auto& c : cases) EXPECT_EQ(keyCodeFromEvdev(c.evdev), c.mac) << c.key;
}

TEST(KeyTranslation, GdkStateGivesAppKitFlagsBitByBit) {
  // X adds the raw Mod4 bit (0x40) with Super and Mod2 with Num Lock: they add nothing.
  const unsigned mod4 = 0x40, mod2 = 0x10;
  const struct {
    unsigned state;
    std::uint64_t flags;
  } cases[] = {
      {0, 0},
      {GDK_SHIFT_MASK, ModifierFlag::Shift},
      {GDK_LOCK_MASK, ModifierFlag::CapsLock},
      {GDK_CONTROL_MASK, ModifierFlag::Control},
      {GDK_ALT_MASK, ModifierFlag::Option},
      {GDK_SUPER_MASK | mod4, ModifierFlag::Command},
      {GDK_SUPER_MASK | GDK_SHIFT_MASK | mod2, ModifierFlag::Command | ModifierFlag::Shift},
      {GDK_LOCK_MASK | GDK_SUPER_MASK, ModifierFlag::CapsLock | ModifierFlag::Command},
      {GDK_BUTTON1_MASK, 0},
  };
  // Known bits are translated one by one and combined, and others are dropped: a held mouse button
  // gives 0.
  for (const auto& c : cases) EXPECT_EQ(modifierFlagsFromGdkState(c.state), c.flags) << std::hex << c.state;
}

// An ordinary modifier sets its flag on press and clears it on release, leaving other held flags
// alone. Caps Lock differs: each press toggles it and the release changes nothing. Left and right
// keys share one flag.
TEST(KeyTranslation, ModifierKeysGiveTheFlagsAfterTheChange) {
  using namespace ModifierFlag;
  const struct {
    const char* name;
    std::uint64_t before;
    unsigned keyval;
    bool pressed;
    std::uint64_t after;
  } cases[] = {
      // GTK reports the state before the event: no Super bit on the press, still set on the release.
      {"Super press", 0, GDK_KEY_Super_L, true, Command},
      {"Super release", Command, GDK_KEY_Super_L, false, 0},
      {"Super press with Shift held", Shift, GDK_KEY_Super_L, true, Shift | Command},
      {"Super release with Shift held", Shift | Command, GDK_KEY_Super_L, false, Shift},
      {"right Super", 0, GDK_KEY_Super_R, true, Command},
      {"Shift press", 0, GDK_KEY_Shift_L, true, Shift},
      {"Shift release", Shift, GDK_KEY_Shift_R, false, 0},
      {"Control", 0, GDK_KEY_Control_L, true, Control},
      {"Alt", 0, GDK_KEY_Alt_L, true, Option},
      {"Caps Lock on", 0, GDK_KEY_Caps_Lock, true, CapsLock},
      {"Caps Lock release keeps it", CapsLock, GDK_KEY_Caps_Lock, false, CapsLock},
      {"Caps Lock off", CapsLock, GDK_KEY_Caps_Lock, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(flagsAfterModifierKey(c.before, c.keyval, c.pressed), c.after) << c.name;
  // Keys that are not modifiers give 0, which tells them apart from those that are.
  EXPECT_EQ(modifierFlagOfKeyval(GDK_KEY_a), 0u);
  EXPECT_EQ(modifierFlagOfKeyval(GDK_KEY_Tab), 0u);
}

// Keys without a printable character, such as arrows and F1, give code points from U+F700 up. Near
// twins stay distinct: Return is \r but keypad Enter \x03, and Backspace is \x7f but forward
// Delete U+F728.
TEST(KeyTranslation, CharactersWithoutModifiersAsAppKitGivesThem) {
  const struct {
    unsigned keyval;
    const char* characters;
  } cases[] = {
      {GDK_KEY_Up, "\uF700"},     {GDK_KEY_Down, "\uF701"},  {GDK_KEY_Left, "\uF702"},   {GDK_KEY_Right, "\uF703"},
      {GDK_KEY_Return, "\r"},     {GDK_KEY_Tab, "\t"},       {GDK_KEY_Escape, "\x1b"},   {GDK_KEY_BackSpace, "\x7f"},
      {GDK_KEY_Delete, "\uF728"}, {GDK_KEY_KP_Enter, "\x03"}, {GDK_KEY_a, "a"},          {GDK_KEY_space, " "},
      {GDK_KEY_F1, "\uF704"},     {GDK_KEY_Home, "\uF729"},  {GDK_KEY_adiaeresis, "ä"}, {GDK_KEY_Super_L, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(charactersForKeyval(c.keyval), c.characters) << std::hex << c.keyval;
}

TEST(KeyTranslation, ArrowsAndKeypadCarryAppKitsKindFlags) {
  using namespace ModifierFlag;
  // The argument is an AppKit key code, not an evdev one: 126 is Up here, whereas evdev 126 is the
  // right Super key. Arrows carry both flags, keypad Enter and forward Delete one each.
  EXPECT_EQ(keyKindFlags(126), NumericPad | Function);
  EXPECT_EQ(keyKindFlags(76), NumericPad);
  EXPECT_EQ(keyKindFlags(117), Function);
  EXPECT_EQ(keyKindFlags(0), 0u);
  EXPECT_EQ(keyKindFlags(36), 0u);
}

}  // namespace
}  // namespace corvanto::appkit
