#pragma once

#include <cstdint>
#include <string>

namespace corvanto::appkit {

// GTK's key facts in AppKit's terms. On X11 GTK's hardware keycode is the evdev code + 8.

// AppKit's virtual key code of the physical key with this evdev code; kNoKeyCode when the key
// has none.
std::uint16_t keyCodeFromEvdev(unsigned evdevCode);

// AppKit's flags of a GDK modifier state (GdkModifierType). Masks are compared bit by bit:
// X adds raw bits (Mod4 with Super) that mean nothing here.
std::uint64_t modifierFlagsFromGdkState(unsigned gdkState);

// The flags AppKit adds for the kind of key: numeric pad for the keypad and the arrows,
// function for arrows, F keys and the navigation block.
std::uint64_t keyKindFlags(std::uint16_t keyCode);

// The modifier flag that the key of this keyval changes; 0 for any other key.
std::uint64_t modifierFlagOfKeyval(unsigned keyval);

// GTK reports a modifier key with the state before it: this is the state after the press or
// release. Caps Lock toggles on its press.
std::uint64_t flagsAfterModifierKey(std::uint64_t flagsBefore, unsigned keyval, bool pressed);

// AppKit's characters for a key typed without modifiers (`keyval` translated with an empty
// state): the function-key characters for arrows and navigation keys, control characters for
// Return, Tab, Escape, Backspace and keypad Enter, else the key's own character; empty for
// modifier keys.
std::string charactersForKeyval(unsigned keyval);

}  // namespace corvanto::appkit
