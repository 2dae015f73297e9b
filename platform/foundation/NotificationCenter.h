#pragma once

#include "Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvanto::foundation {

struct Notification {
  std::string name;
  const void* object = nullptr;
  Value userInfo;  // null when there is none
};

// An in-process notification centre. Observers are called synchronously on the posting
// thread. Once removeObserver has returned, the observer is not running on another thread and
// is never called again, so an observer may remove itself in its destructor.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  void addObserver(const void* observer, const std::string& name, Handler handler);
  void removeObserver(const void* observer, const std::string& name);
  void removeObserver(const void* observer);
  void post(const Notification& notification);

 private:
  struct Registration;

  void removeWhere(const std::function<bool(const Registration&)>& matches);

  std::mutex mutex_;
  std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace corvanto::foundation
