/*
 * Picks the Command+A key events out of the stream and posts them as notifications, leaving the
 * rest to the base class.
 */
#include "CorvantoApplication.h"

#include "KeyNotification.h"

#include "modules/keyboard/KestiKeyBoard.h"

namespace corvanto::app {

bool CorvantoApplication::sendEvent(const appkit::Event& event) {
  using appkit::EventType;
  using namespace appkit::ModifierFlag;
  // The equality test wants Command by itself: with Shift held as well the masked flags differ
  // from Command and the event passes through.
  const bool commandA = event.charactersIgnoringModifiers == "a" && (event.modifierFlags & DeviceIndependentMask) == Command;
  if (commandA && event.type == EventType::KeyDown) {
    postKeyNotification(keyboard::KestiKeyBoard::command_A_Down_NotificationName());
    return true;
  }
  if (commandA && event.type == EventType::KeyUp) {
    postKeyNotification(keyboard::KestiKeyBoard::command_A_Up_NotificationName());
    return true;
  }
  return Application::sendEvent(event);
}

}  // namespace corvanto::app
