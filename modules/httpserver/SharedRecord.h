#pragma once

#include <memory>
#include <mutex>

namespace corvanto::httpserver {

// A reference that is replaced as a whole while readers take their own copy of it. The lock is
// held only to copy or exchange the pointer; a plain mutex rather than libstdc++'s
// std::atomic<std::shared_ptr>, whose internal lock ThreadSanitizer cannot see.
template <typename T>
class SharedRecord {
 public:
  std::shared_ptr<const T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // The old record is released outside the lock, by whoever holds it last.
  void store(std::shared_ptr<const T> value) {
    std::lock_guard lock(mutex_);
    value_.swap(value);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> value_;
};

}  // namespace corvanto::httpserver
