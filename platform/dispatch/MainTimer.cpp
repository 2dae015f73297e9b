#include "MainTimer.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace corvanto::dispatch {

// What the source calls: the task, and the way back to the timer that owns the source, which
// forgets it as it fires (the task may drop or re-arm that timer).
struct MainTimer::Pending {
  std::function<void()> task;
  MainTimer* owner;
};

MainTimer::MainTimer(std::chrono::milliseconds delay, std::function<void()> task)
    : source_(g_timeout_source_new(static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, delay.count())))),
      pending_(new Pending{std::move(task), this}) {
  g_source_set_callback(source_, reinterpret_cast<GSourceFunc>(&MainTimer::fire), pending_,
                        [](gpointer data) { delete static_cast<Pending*>(data); });
  g_source_attach(source_, g_main_context_default());
}

MainTimer::~MainTimer() { cancel(); }

MainTimer::MainTimer(MainTimer&& other) noexcept
    : source_(std::exchange(other.source_, nullptr)), pending_(std::exchange(other.pending_, nullptr)) {
  if (pending_) pending_->owner = this;
}

MainTimer& MainTimer::operator=(MainTimer&& other) noexcept {
  if (this != &other) {
    cancel();
    source_ = std::exchange(other.source_, nullptr);
    pending_ = std::exchange(other.pending_, nullptr);
    if (pending_) pending_->owner = this;
  }
  return *this;
}

void MainTimer::cancel() {
  if (!source_) return;
  g_source_destroy(source_);
  g_source_unref(source_);
  source_ = nullptr;
  pending_ = nullptr;
}

int MainTimer::fire(void* data) {
  auto* pending = static_cast<Pending*>(data);
  // The source ends with this call; the timer no longer holds it.
  MainTimer* owner = pending->owner;
  g_source_unref(owner->source_);
  owner->source_ = nullptr;
  owner->pending_ = nullptr;
  // Moved out: the task may destroy the timer, and the source frees `pending` after the call.
  const std::function<void()> task = std::move(pending->task);
  task();
  return G_SOURCE_REMOVE;
}

}  // namespace corvanto::dispatch
