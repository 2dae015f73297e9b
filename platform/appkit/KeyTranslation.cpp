/*
 * Translates evdev and GDK key facts into AppKit's codes, flags and characters, through lookups
 * that keep no state between calls. Position and meaning travel separately: a key code comes from
 * the evdev code, whatever the layout, while characters and modifier flags come from the keyval or
 * the GDK state. keyKindFlags works on the AppKit code that keyCodeFromEvdev yields, so the table
 * and its case lists have to agree.
 */
#include "KeyTranslation.h"

#include "Event.h"

#include <gdk/gdk.h>
#include <linux/input-event-codes.h>

#include <unordered_map>

namespace corvanto::appkit {
namespace {

// evdev code -> AppKit virtual key code, by physical position on an ANSI keyboard.
const std::unordered_map<unsigned, std::uint16_t>& evdevTable() {
  // Built on the first call. The values are not in numeric order of the keys, and 0 is a real code
  // (KEY_A), which is why a missing key needs kNoKeyCode rather than 0. Insert takes 114, the
  // position of Help.
  static const std::unordered_map<unsigned, std::uint16_t> table = {
      {KEY_A, 0},           {KEY_S, 1},          {KEY_D, 2},           {KEY_F, 3},
      {KEY_H, 4},           {KEY_G, 5},          {KEY_Z, 6},           {KEY_X, 7},
      {KEY_C, 8},           {KEY_V, 9},          {KEY_102ND, 10},      {KEY_B, 11},
      {KEY_Q, 12},          {KEY_W, 13},         {KEY_E, 14},          {KEY_R, 15},
      {KEY_Y, 16},          {KEY_T, 17},         {KEY_1, 18},          {KEY_2, 19},
      {KEY_3, 20},          {KEY_4, 21},         {KEY_6, 22},          {KEY_5, 23},
      {KEY_EQUAL, 24},      {KEY_9, 25},         {KEY_7, 26},          {KEY_MINUS, 27},
      {KEY_8, 28},          {KEY_0, 29},         {KEY_RIGHTBRACE, 30}, {KEY_O, 31},
      {KEY_U, 32},          {KEY_LEFTBRACE, 33}, {KEY_I, 34},          {KEY_P, 35},
      {KEY_ENTER, 36},      {KEY_L, 37},         {KEY_J, 38},          {KEY_APOSTROPHE, 39},
      {KEY_K, 40},          {KEY_SEMICOLON, 41}, {KEY_BACKSLASH, 42},  {KEY_COMMA, 43},
      {KEY_SLASH, 44},      {KEY_N, 45},         {KEY_M, 46},          {KEY_DOT, 47},
      {KEY_TAB, 48},        {KEY_SPACE, 49},     {KEY_GRAVE, 50},      {KEY_BACKSPACE, 51},
      {KEY_ESC, 53},        {KEY_RIGHTMETA, 54}, {KEY_LEFTMETA, 55},   {KEY_LEFTSHIFT, 56},
      {KEY_CAPSLOCK, 57},   {KEY_LEFTALT, 58},   {KEY_LEFTCTRL, 59},   {KEY_RIGHTSHIFT, 60},
      {KEY_RIGHTALT, 61},   {KEY_RIGHTCTRL, 62}, {KEY_FN, 63},         {KEY_KPDOT, 65},
      {KEY_KPASTERISK, 67}, {KEY_KPPLUS, 69},    {KEY_NUMLOCK, 71},    {KEY_KPSLASH, 75},
      {KEY_KPENTER, 76},    {KEY_KPMINUS, 78},   {KEY_KPEQUAL, 81},    {KEY_KP0, 82},
      {KEY_KP1, 83},        {KEY_KP2, 84},       {KEY_KP3, 85},        {KEY_KP4, 86},
      {KEY_KP5, 87},        {KEY_KP6, 88},       {KEY_KP7, 89},        {KEY_KP8, 91},
      {KEY_KP9, 92},        {KEY_F5, 96},        {KEY_F6, 97},         {KEY_F7, 98},
      {KEY_F3, 99},         {KEY_F8, 100},       {KEY_F9, 101},        {KEY_F11, 103},
      {KEY_F10, 109},       {KEY_F12, 111},      {KEY_INSERT, 114},    {KEY_HOME, 115},
      {KEY_PAGEUP, 116},    {KEY_DELETE, 117},   {KEY_F4, 118},        {KEY_END, 119},
      {KEY_F2, 120},        {KEY_PAGEDOWN, 121}, {KEY_F1, 122},        {KEY_LEFT, 123},
      {KEY_RIGHT, 124},     {KEY_DOWN, 125},     {KEY_UP, 126},
  };
  return table;
}

std::string utf8(gunichar character) {
  // g_unichar_to_utf8 writes at most six bytes and no terminator, so the string is built from the
  // returned length. U+F700, the up arrow, becomes the three bytes EF 9C 80.
  char buffer[8] = {};
  const int length = g_unichar_to_utf8(character, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

// Takes the evdev code itself: an X11 hardware keycode of 38 must first lose its 8, giving 30
// (KEY_A) and so code 0.
std::uint16_t keyCodeFromEvdev(unsigned evdevCode) {
  const auto found = evdevTable().find(evdevCode);
  return found == evdevTable().end() ? kNoKeyCode : found->second;
}

std::uint64_t modifierFlagsFromGdkState(unsigned gdkState) {
  std::uint64_t flags = 0;
  // Shift with Control gives 0x20000 | 0x40000 = 0x60000. Bits not tested here are dropped, and
  // the keypad and function flags come from keyKindFlags instead.
  if (gdkState & GDK_LOCK_MASK) flags |= ModifierFlag::CapsLock;
  if (gdkState & GDK_SHIFT_MASK) flags |= ModifierFlag::Shift;
  if (gdkState & GDK_CONTROL_MASK) flags |= ModifierFlag::Control;
  if (gdkState & GDK_ALT_MASK) flags |= ModifierFlag::Option;
  if (gdkState & GDK_SUPER_MASK) flags |= ModifierFlag::Command;
  return flags;
}

std::uint64_t keyKindFlags(std::uint16_t keyCode) {
  switch (keyCode) {
    case KeyCode::LeftArrow: case KeyCode::RightArrow: case KeyCode::DownArrow: case KeyCode::UpArrow:
      return ModifierFlag::NumericPad | ModifierFlag::Function;
    // The keypad codes of the evdev table. They skip 90, because keypad 7 is 89 and keypad 8 is
    // 91.
    case 65: case 67: case 69: case 71: case 75: case 76: case 78: case 81:
    case 82: case 83: case 84: case 85: case 86: case 87: case 88: case 89: case 91: case 92:
      return ModifierFlag::NumericPad;
    // F1 to F12 and the navigation block, interleaved because their codes are: F5 is 96, Home is
    // 115 and F1 is 122. A function key added to the table needs its code here too.
    case 96: case 97: case 98: case 99: case 100: case 101: case 103: case 109: case 111:
    case 114: case 115: case 116: case 117: case 118: case 119: case 120: case 121: case 122:
      return ModifierFlag::Function;
    default:
      return 0;
  }
}

std::uint64_t modifierFlagOfKeyval(unsigned keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R:
      return ModifierFlag::Shift;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R:
      return ModifierFlag::Control;
    // Meta and the AltGr keyval (ISO_Level3_Shift) count as Option along with Alt.
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: case GDK_KEY_ISO_Level3_Shift:
      return ModifierFlag::Option;
    case GDK_KEY_Super_L: case GDK_KEY_Super_R:
      return ModifierFlag::Command;
    case GDK_KEY_Caps_Lock:
      return ModifierFlag::CapsLock;
    default:
      return 0;
  }
}

std::uint64_t flagsAfterModifierKey(std::uint64_t flagsBefore, unsigned keyval, bool pressed) {
  const std::uint64_t flag = modifierFlagOfKeyval(keyval);
  // Caps Lock is a state rather than a held key, so the press flips the bit and the release leaves
  // it: from 0, one press gives 0x10000 and the next gives 0 again.
  if (flag == ModifierFlag::CapsLock) return pressed ? flagsBefore ^ flag : flagsBefore;
  // With Shift down (0x20000), pressing Control gives 0x60000 and releasing it gives 0x20000
  // again. A key that is no modifier has flag 0, which changes nothing either way.
  return pressed ? flagsBefore | flag : flagsBefore & ~flag;
}

std::string charactersForKeyval(unsigned keyval) {
  switch (keyval) {
    // The KP_ navigation keyvals are what the keypad sends with Num Lock off; they share the
    // characters of the dedicated keys.
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return utf8(FunctionKey::UpArrow);
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return utf8(FunctionKey::DownArrow);
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return utf8(FunctionKey::LeftArrow);
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return utf8(FunctionKey::RightArrow);
    case GDK_KEY_Insert: return utf8(FunctionKey::Help);
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return utf8(FunctionKey::Delete);
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return utf8(FunctionKey::Home);
    case GDK_KEY_End: case GDK_KEY_KP_End: return utf8(FunctionKey::End);
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return utf8(FunctionKey::PageUp);
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return utf8(FunctionKey::PageDown);
    case GDK_KEY_Return: return "\r";
    case GDK_KEY_KP_Enter: return "\x03";
    // ISO_Left_Tab is the keyval X gives for Tab with Shift, so both spellings of the key yield a
    // tab.
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return "\t";
    case GDK_KEY_Escape: return "\x1b";
    // Backspace is the control character 0x7f, distinct from forward delete, which is
    // FunctionKey::Delete above.
    case GDK_KEY_BackSpace: return "\x7f";
    default:
      break;
  }
  // Both ranges are contiguous, so the offset carries over: F5 is 0xF704 + 4 = 0xF708. F35 ends at
  // 0xF726, short of FunctionKey::Delete at 0xF728.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35) return utf8(FunctionKey::F1 + (keyval - GDK_KEY_F1));
  // Zero means that the keyval has no character, as with modifier keys; encoding it would give a
  // string holding one NUL byte instead of an empty one.
  const gunichar character = gdk_keyval_to_unicode(keyval);
  return character == 0 ? std::string() : utf8(character);
}

}  // namespace corvanto::appkit
