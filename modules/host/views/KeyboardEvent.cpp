/*
 * Builds the script's value for a key event: the direction becomes the word keyDown or keyUp, and
 * the other fields are copied under their own names.
 */
#include "KeyboardEvent.h"

namespace corvanto::host::views {

foundation::Value KeyboardEvent::toValue() const {
  // Flags that are false are written too, so a handler finds the same entries in each event and
  // need not treat a missing one as false.
  return foundation::Value{{"target", target},
                           {"eventType", down ? "keyDown" : "keyUp"},
                           {"capsLockKey", capsLockKey},
                           {"shiftKey", shiftKey},
                           {"ctrlKey", ctrlKey},
                           {"altKey", altKey},
                           {"metaKey", metaKey},
                           {"numericPadKey", numericPadKey},
                           {"helpKey", helpKey},
                           {"fnKey", fnKey},
                           {"leftArrowKey", leftArrowKey},
                           {"rightArrowKey", rightArrowKey},
                           {"upArrowKey", upArrowKey},
                           {"downArrowKey", downArrowKey},
                           {"key", key}};
}

}  // namespace corvanto::host::views
