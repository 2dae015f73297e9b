/*
 * Delivers notifications by name to registered handlers, on the thread that posts. mutex_ guards
 * only the list; each registration has its own lock, held during its handler, which is what lets a
 * removal wait for a running call. Shared ownership keeps a registration alive for a post that
 * copied it before it was removed.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace corvanto::foundation {

struct NotificationCenter::Registration {
  const void* observer;
  std::string name;
  Handler handler;
  // Held while the handler runs; recursive so that a handler may remove itself.
  std::recursive_mutex calling;
  // Read and written under calling.
  bool removed = false;
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Handler handler) {
  auto registration = std::make_shared<Registration>();
  registration->observer = observer;
  registration->name = name;
  registration->handler = std::move(handler);
  std::lock_guard lock(mutex_);
  registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
  removeWhere([&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void NotificationCenter::removeObserver(const void* observer) {
  removeWhere([&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeWhere(const std::function<bool(const Registration&)>& matches) {
  std::vector<std::shared_ptr<Registration>> removed;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
      if (!matches(*r)) return false;
      removed.push_back(r);
      return true;
    });
  }
  // Waits for a call in progress on another thread, so none outlives the removal.
  for (const auto& registration : removed) {
    // A caller must not hold a lock that the running handler needs, or both wait for ever.
    std::lock_guard calling(registration->calling);
    registration->removed = true;
  }
}

void NotificationCenter::post(const Notification& notification) {
  // A snapshot, so that handlers run without mutex_ and may add, remove or post themselves. An
  // observer added meanwhile misses this notification.
  std::vector<std::shared_ptr<Registration>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& registration : registrations_) {
      if (registration->name == notification.name) matching.push_back(registration);
    }
  }
  for (const auto& registration : matching) {
    std::lock_guard calling(registration->calling);
    // Catches a registration removed after the snapshot was taken, even by an earlier handler of
    // this same post.
    if (!registration->removed) registration->handler(notification);
  }
}

}  // namespace corvanto::foundation
