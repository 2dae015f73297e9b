#pragma once

#include "modules/host/EventEmitter.h"
#include "platform/foundation/NotificationCenter.h"

#include <mutex>
#include <string>
#include <vector>

namespace corvanto::keyboard {

// The key table: accessor of the notification name, script event name; every list of the
// module follows this order.
#define KESTI_KEYBOARD_KEY_TABLE(ROW)                      \
  ROW(command_A_Down_NotificationName, "Command+A_Down")   \
  ROW(command_A_Up_NotificationName, "Command+A_Up")       \
  ROW(command_Down_NotificationName, "Command_Down")       \
  ROW(command_Up_NotificationName, "Command_Up")           \
  ROW(shift_Down_NotificationName, "Shift_Down")           \
  ROW(shift_Up_NotificationName, "Shift_Up")               \
  ROW(delete_Down_NotificationName, "Delete_Down")         \
  ROW(delete_Up_NotificationName, "Delete_Up")             \
  ROW(blank_Down_NotificationName, "Blank_Down")           \
  ROW(blank_Up_NotificationName, "Blank_Up")               \
  ROW(esc_Down_NotificationName, "ESC_Down")               \
  ROW(esc_Up_NotificationName, "ESC_Up")                   \
  ROW(return_Down_NotificationName, "Return_Down")         \
  ROW(return_Up_NotificationName, "Return_Up")             \
  ROW(up_Down_NotificationName, "Up_Down")                 \
  ROW(up_Up_NotificationName, "Up_Up")                     \
  ROW(down_Down_NotificationName, "Down_Down")             \
  ROW(down_Up_NotificationName, "Down_Up")                 \
  ROW(left_Down_NotificationName, "Left_Down")             \
  ROW(left_Up_NotificationName, "Left_Up")                 \
  ROW(right_Down_NotificationName, "Right_Down")           \
  ROW(right_Up_NotificationName, "Right_Up")

// Forwards the key notifications of the main window and the application to the script as
// events, for the events the script has subscribed to.
class KestiKeyBoard : public host::EventEmitter {
 public:
#define KESTI_KEYBOARD_DECLARE_ACCESSOR(accessor, eventName) static std::string accessor();
  KESTI_KEYBOARD_KEY_TABLE(KESTI_KEYBOARD_DECLARE_ACCESSOR)
#undef KESTI_KEYBOARD_DECLARE_ACCESSOR

  KestiKeyBoard();
  ~KestiKeyBoard() override;

  std::string moduleName() const override { return "KestiKeyBoard"; }
  std::vector<std::string> supportedEvents() const override;
  void addListener(const std::string& eventName) override;
  void stopObserving() override;

  void addKeyBoardObservers();
  void removeKeyBoardObservers();
  // On the posting thread (the main thread).
  void handleKeyBoardNotification(const foundation::Notification& notification);
  // Notification name -> script event name, all 22 rows.
  static foundation::Value notificationEventMap();

  std::vector<std::string> registedEvents() const;
  void setRegistedEvents(std::vector<std::string> events);

 private:
  // Changed on the method queue, read on the main thread.
  mutable std::mutex registedEventsMutex_;
  std::vector<std::string> registedEvents_;
};

}  // namespace corvanto::keyboard
