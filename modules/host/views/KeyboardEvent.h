#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace corvanto::host::views {

// The keyboard-event object a generic view delivers to onKeyDown / onKeyUp: the view tag, the
// direction, twelve flags and the key name. At most one of the eight modifier flags is set.
struct KeyboardEvent {
  int target = 0;
  bool down = true;
  bool capsLockKey = false;
  bool shiftKey = false;
  bool ctrlKey = false;
  bool altKey = false;
  bool metaKey = false;
  bool numericPadKey = false;
  bool helpKey = false;
  bool fnKey = false;
  bool leftArrowKey = false;
  bool rightArrowKey = false;
  bool upArrowKey = false;
  bool downArrowKey = false;
  std::string key;

  foundation::Value toValue() const;
  bool operator==(const KeyboardEvent&) const = default;
};

}  // namespace corvanto::host::views
