#pragma once

#include <string>

namespace corvanto::app {

// Posts a key notification of the keyboard module's table on the calling thread: the row's
// notification name, no sender, user info {"name": the same name}.
void postKeyNotification(const std::string& notificationName);

}  // namespace corvanto::app
