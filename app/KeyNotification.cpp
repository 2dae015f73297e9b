/*
 * Puts the name into the notification twice, as its name and in the user info, and posts it.
 */
#include "KeyNotification.h"

#include "platform/foundation/NotificationCenter.h"

namespace corvanto::app {

void postKeyNotification(const std::string& notificationName) {
  foundation::NotificationCenter::defaultCenter().post(
      {notificationName, nullptr, foundation::Value{{"name", notificationName}}});
}

}  // namespace corvanto::app
