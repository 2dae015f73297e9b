#include "MainQueue.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace corvanto::dispatch {
namespace {

class MainContextQueue final : public Queue {
 public:
  MainContextQueue() : Queue("com.kesti.corvanto.main") {}

  void async(Task task) override {
    bool schedule;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      schedule = !scheduled_;
      scheduled_ = true;
    }
    // One idle source drains every task in order, so FIFO holds across GLib's sources.
    if (schedule) {
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(source, &MainContextQueue::drain, this, nullptr);
      g_source_attach(source, g_main_context_default());
      g_source_unref(source);
    }
  }

 private:
  static gboolean drain(gpointer data) {
    auto* self = static_cast<MainContextQueue*>(data);
    std::deque<Task> tasks;
    {
      std::lock_guard lock(self->mutex_);
      tasks.swap(self->tasks_);
      self->scheduled_ = false;
    }
    for (const Task& task : tasks) performTask(self->label(), task);
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool scheduled_ = false;
};

}  // namespace

Queue& mainQueue() {
  static auto* queue = new MainContextQueue();
  return *queue;
}

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  GMainContext* context = g_main_context_default();
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // A short timer keeps a blocking iteration from sleeping past the deadline.
    GSource* wakeup = g_timeout_source_new(10);
    g_source_set_callback(wakeup, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(wakeup, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(wakeup);
    g_source_unref(wakeup);
  }
  return done();
}

}  // namespace corvanto::dispatch
