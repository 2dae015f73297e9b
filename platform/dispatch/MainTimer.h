#pragma once

#include <chrono>
#include <functional>

typedef struct _GSource GSource;

namespace corvanto::dispatch {

// Runs a task once on the main thread's context after a delay, unless cancelled first. The
// timer owns its pending source: dropping it cancels the task. Main thread only.
class MainTimer {
 public:
  MainTimer() = default;
  MainTimer(std::chrono::milliseconds delay, std::function<void()> task);
  ~MainTimer();
  MainTimer(MainTimer&& other) noexcept;
  MainTimer& operator=(MainTimer&& other) noexcept;
  MainTimer(const MainTimer&) = delete;
  MainTimer& operator=(const MainTimer&) = delete;

  bool pending() const { return source_ != nullptr; }
  void cancel();

 private:
  struct Pending;
  static int fire(void* data);

  GSource* source_ = nullptr;
  Pending* pending_ = nullptr;
};

}  // namespace corvanto::dispatch
