/*
 * Checks how a key press, given as a key code, modifier flags and text, becomes the event sent to
 * a script. An event arises only when the view's list of keys claims the press, and the list also
 * influences the name that is reported. Changes of the modifier keys themselves take a separate
 * path, which uses no list and also yields a line for the log. The cases sit in tables, and most
 * compare whole events, so an additional flag would fail them too.
 */
#include "modules/host/views/KeyConversion.h"

#include <gtest/gtest.h>

namespace corvanto::host::views {
namespace {

// The private-use characters that AppKit gives as the text of the arrow keys, here as UTF-8 bytes.
constexpr const char* kUp = "\xEF\x9C\x80";     // U+F700
constexpr const char* kDown = "\xEF\x9C\x81";   // U+F701
constexpr const char* kLeft = "\xEF\x9C\x82";   // U+F702
constexpr const char* kRight = "\xEF\x9C\x83";  // U+F703

// Plain fields: GCC 12 at -O3 takes the strings of aggregates in a parameter list for
// uninitialised. `expected` is null when the key is not claimed.
struct FilterCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* name;
  unsigned keyCode;
  std::uint64_t modifierFlags;
  const char* characters;
  // An absent list and an empty one are different values, but both claim nothing.
  ValidKeys valid;
  const char* expected;
};

class KeyFiltering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(KeyFiltering, ClaimsTheKeysTheListNames) {
  const FilterCase& c = GetParam();
  const auto event = keyboardEvent({c.keyCode, c.modifierFlags, c.characters}, true, 7, c.valid);
  // Must be an ASSERT on both outcomes: the key is compared only when there is an event.
  ASSERT_EQ(event.has_value(), c.expected != nullptr);
  if (event) {
    EXPECT_EQ(event->key, c.expected);
  }
}

using Keys = std::vector<std::string>;

// The list may name a key or hold its text, and the two do not always act alike. A tab listed as
// its character is reported as that character, a return listed as "\r" is reported as "Enter", and
// backspace is claimed by "delete" but not by its own character. "Esc" and "Escape" both report
// "Escape". The keypad's enter key is not claimed by "Enter". When a list holds both the tab
// character and "Tab", the name wins, whatever their order. Empty text never matches an empty
// entry.
INSTANTIATE_TEST_SUITE_P(
    KeyConversion, KeyFiltering,
    ::testing::Values(
        FilterCase{"BackspaceWithDelete", 51, 0, "\x7f", Keys{"delete"}, "delete"},
        FilterCase{"BackspaceWithItsCharacterOnly", 51, 0, "\x7f", Keys{"\x7f"}, nullptr},
        FilterCase{"TabWithTab", 48, 0, "\t", Keys{"Tab"}, "Tab"},
        FilterCase{"TabWithATabCharacter", 48, 0, "\t", Keys{"\t"}, "\t"},
        FilterCase{"EscapeWithEsc", 53, 0, "\x1b", Keys{"Esc"}, "Escape"},
        FilterCase{"EscapeWithEscape", 53, 0, "\x1b", Keys{"Escape"}, "Escape"},
        FilterCase{"ReturnWithCarriageReturn", 36, 0, "\r", Keys{"\r"}, "Enter"},
        FilterCase{"ReturnWithEnter", 36, 0, "\r", Keys{"Enter"}, "Enter"},
        FilterCase{"ReturnUnlisted", 36, 0, "\r", Keys{"a"}, nullptr},
        FilterCase{"KeypadEnterIsNotReturn", 76, 0, "\x03", Keys{"Enter"}, nullptr},
        FilterCase{"Up", 126, 0x800000, kUp, Keys{"ArrowUp"}, "ArrowUp"},
        FilterCase{"Down", 125, 0x800000, kDown, Keys{"ArrowDown"}, "ArrowDown"},
        FilterCase{"Left", 123, 0x800000, kLeft, Keys{"ArrowLeft"}, "ArrowLeft"},
        FilterCase{"Right", 124, 0x800000, kRight, Keys{"ArrowRight"}, "ArrowRight"},
        FilterCase{"ArrowNotListed", 126, 0, kUp, Keys{"ArrowDown", "ArrowLeft"}, nullptr},
        FilterCase{"ArrowTextListedItself", 126, 0, kUp, Keys{kUp}, kUp},
        FilterCase{"Letter", 0, 0, "a", Keys{"a", "b"}, "a"},
        FilterCase{"LetterNotListed", 11, 0, "b", Keys{"a"}, nullptr},
        FilterCase{"AbsentListClaimsNothing", 48, 0, "\t", std::nullopt, nullptr},
        FilterCase{"EmptyListClaimsNothing", 53, 0, "\x1b", Keys{}, nullptr},
        FilterCase{"EmptyTextIsNeverListed", 10, 0, "", Keys{""}, nullptr},
        FilterCase{"EmptyTextOfBackspaceIsDelete", 51, 0, "", Keys{"delete"}, "delete"},
        FilterCase{"TabComesBeforeItsText", 48, 0, "\t", Keys{"\t", "Tab"}, "Tab"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

struct ModifierCase {
  const char* name;
  std::uint64_t flags;
  // Points to the one flag expected to be true; null when none should be.
  bool KeyboardEvent::*reported;
};

class OneModifier : public ::testing::TestWithParam<ModifierCase> {};

TEST_P(OneModifier, OnlyTheFirstHeldModifierIsReported) {
  const ModifierCase& c = GetParam();
  // The key itself is listed, so the event always exists and only its modifiers vary. Passing
  // false makes it a key-up event.
  const auto event = keyboardEvent({0, c.flags, "a"}, false, 3, Keys{"a"});
  ASSERT_TRUE(event);
  // Starts with the default flags and sets at most one, so the comparison also fails when a second
  // modifier is reported.
  KeyboardEvent expected;
  expected.target = 3;
  expected.down = false;
  expected.key = "a";
  if (c.reported) expected.*c.reported = true;
  EXPECT_EQ(*event, expected);
}

// Several bits may be set, but one flag is reported. Caps lock wins over shift, control and
// command; shift wins over command, and control over option. The function bit 0x800000 gives way
// to command and to the numeric pad, and is reported when it stands alone. The low sixteen bits,
// 0xFFFF, report nothing.
INSTANTIATE_TEST_SUITE_P(
    KeyConversion, OneModifier,
    ::testing::Values(ModifierCase{"None", 0, nullptr},
                      ModifierCase{"CapsLockBeforeEverything", 0x10000 | 0x20000 | 0x40000 | 0x100000,
                                   &KeyboardEvent::capsLockKey},
                      ModifierCase{"ShiftWithCommand", 0x20000 | 0x100000, &KeyboardEvent::shiftKey},
                      ModifierCase{"ControlWithOption", 0x40000 | 0x80000, &KeyboardEvent::ctrlKey},
                      ModifierCase{"OptionIsAlt", 0x80000, &KeyboardEvent::altKey},
                      ModifierCase{"CommandIsMeta", 0x100000 | 0x800000, &KeyboardEvent::metaKey},
                      ModifierCase{"NumericPad", 0x200000 | 0x800000, &KeyboardEvent::numericPadKey},
                      ModifierCase{"Help", 0x400000, &KeyboardEvent::helpKey},
                      ModifierCase{"Function", 0x800000, &KeyboardEvent::fnKey},
                      ModifierCase{"DeviceDependentBitsIgnored", 0xFFFF, nullptr}),
    [](const ::testing::TestParamInfo<ModifierCase>& info) { return info.param.name; });

TEST(KeyConversion, ArrowFlagsComeFromTheCharacterAndReachTheObject) {
  // 0xA00000 is 0x200000 | 0x800000, the numeric pad and function bits together, of which only the
  // numeric pad is reported. The arrow flag is separate from that choice and is set beside it.
  const auto event = keyboardEvent({124, 0xA00000, kRight}, true, 12, Keys{"ArrowRight"});
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->rightArrowKey);
  EXPECT_FALSE(event->leftArrowKey || event->upArrowKey || event->downArrowKey);
  EXPECT_TRUE(event->numericPadKey);
  EXPECT_FALSE(event->fnKey);
  // Comparing the text fixes the names and the order of the fields as well as their values.
  EXPECT_EQ(event->toValue().dump(),
            R"({"target":12,"eventType":"keyDown","capsLockKey":false,"shiftKey":false,"ctrlKey":false,)"
            R"("altKey":false,"metaKey":false,"numericPadKey":true,"helpKey":false,"fnKey":false,)"
            R"("leftArrowKey":false,"rightArrowKey":true,"upArrowKey":false,"downArrowKey":false,"key":"ArrowRight"})");
}

TEST(KeyConversion, LeftCommandAndLeftShiftChangesAreReportedWithMeta) {
  struct Case {
    unsigned keyCode;
    std::uint64_t flags;
    const char* line;
    bool down;
    const char* key;
  };
  // The key code says which key changed, and its own bit in the flags says which way. For 55 that
  // bit is 0x100000, so flags of 0x20000 mean that command was released. For 56 it is 0x20000:
  // 0x120000 contains it and means down, 0x100000 does not and means up.
  for (const Case& c : {Case{55, 0x100000, "Command key is down", true, "command"},
                        Case{55, 0x20000, "Command key is up", false, "command"},
                        Case{56, 0x120000, "Shift key is down", true, "shift"},
                        Case{56, 0x100000, "Shift key is up", false, "shift"}}) {
    const auto change = modifierChange(c.keyCode, c.flags, 5);
    ASSERT_TRUE(change) << c.line;
    EXPECT_EQ(change->logLine, c.line);
    KeyboardEvent expected;
    expected.target = 5;
    expected.down = c.down;
    // Set in all four cases, even for the shift key and for a release.
    expected.metaKey = true;
    expected.key = c.key;
    EXPECT_EQ(change->event, expected) << c.line;
  }
  // 0x1F0000 sets all five bits from 0x10000 to 0x100000, yet nothing is reported, because only
  // the key codes 55 and 56 count.
  for (unsigned other : {54u, 60u, 57u, 58u, 59u, 63u}) EXPECT_FALSE(modifierChange(other, 0x1F0000, 5)) << other;
}

}  // namespace
}  // namespace corvanto::host::views
