#pragma once

#include "Geometry.h"

#include <cstdint>
#include <string>

typedef struct _GdkDevice GdkDevice;

namespace corvanto::appkit {

class Window;

// AppKit's event types, with AppKit's numbers.
enum class EventType : int {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  LeftMouseDragged = 6,
  RightMouseDragged = 7,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
};

using EventMask = std::uint64_t;
constexpr EventMask eventMaskFromType(EventType type) { return EventMask{1} << static_cast<int>(type); }

// AppKit's modifier flags.
namespace ModifierFlag {
constexpr std::uint64_t CapsLock = 0x10000;
constexpr std::uint64_t Shift = 0x20000;
constexpr std::uint64_t Control = 0x40000;
constexpr std::uint64_t Option = 0x80000;
constexpr std::uint64_t Command = 0x100000;
constexpr std::uint64_t NumericPad = 0x200000;
constexpr std::uint64_t Help = 0x400000;
constexpr std::uint64_t Function = 0x800000;
// The part of the flags that does not depend on the device.
constexpr std::uint64_t DeviceIndependentMask = 0xFFFF0000;
}  // namespace ModifierFlag

// AppKit's key code for a key that has none.
constexpr std::uint16_t kNoKeyCode = 0xFFFF;

// AppKit's virtual key codes of the keys called by name: physical positions, whatever the layout.
namespace KeyCode {
constexpr std::uint16_t Return = 36;
constexpr std::uint16_t Tab = 48;
constexpr std::uint16_t Space = 49;
constexpr std::uint16_t Delete = 51;
constexpr std::uint16_t Escape = 53;
constexpr std::uint16_t Command = 55;
constexpr std::uint16_t Shift = 56;
constexpr std::uint16_t LeftArrow = 123;
constexpr std::uint16_t RightArrow = 124;
constexpr std::uint16_t DownArrow = 125;
constexpr std::uint16_t UpArrow = 126;
}  // namespace KeyCode

// AppKit's private-use characters for the function keys, as key events carry them.
namespace FunctionKey {
constexpr char32_t UpArrow = 0xF700;
constexpr char32_t DownArrow = 0xF701;
constexpr char32_t LeftArrow = 0xF702;
constexpr char32_t RightArrow = 0xF703;
constexpr char32_t F1 = 0xF704;
// Where other keyboards have Insert.
constexpr char32_t Help = 0xF746;
constexpr char32_t Delete = 0xF728;
constexpr char32_t Home = 0xF729;
constexpr char32_t End = 0xF72B;
constexpr char32_t PageUp = 0xF72C;
constexpr char32_t PageDown = 0xF72D;
}  // namespace FunctionKey

// One input event in AppKit's terms. Locations are in the window's coordinates: origin at the
// lower left of its content, y up.
struct Event {
  EventType type = EventType::KeyDown;
  std::uint16_t keyCode = kNoKeyCode;
  std::uint64_t modifierFlags = 0;
  // UTF-8; AppKit's function-key characters for arrows and forward delete.
  std::string charactersIgnoringModifiers;
  bool isARepeat = false;
  Point locationInWindow;
  // Seconds, from GDK's millisecond event time.
  double timestamp = 0;
  Window* window = nullptr;

  // What GTK needs to act on a pointer event (a window drag): the device, the button, the
  // position on the surface and the event time. Null for key events and made-up events.
  GdkDevice* device = nullptr;
  unsigned button = 0;
  Point surfaceLocation;
  std::uint32_t gdkTime = 0;
};

}  // namespace corvanto::appkit
