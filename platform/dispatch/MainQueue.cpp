#include "MainQueue.h"

#include <glib.h>

#include <chrono>
#include <deque>
#include <mutex>

namespace corvanto::dispatch {
namespace {

// GTK lays out and draws at G_PRIORITY_HIGH_IDLE + 20; this is just below it.
constexpr int kBelowDrawing = G_PRIORITY_HIGH_IDLE + 30;
// How long a stream of tasks may keep the context from reaching kBelowDrawing: about a frame.
constexpr auto kLongestStreak = std::chrono::milliseconds(25);

class MainContextQueue final : public Queue {
 public:
  MainContextQueue() : Queue("com.kesti.corvanto.main") {}

  void async(Task task) override {
    int priority = 0;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      if (scheduled_) return;
      scheduled_ = true;
      const auto now = std::chrono::steady_clock::now();
      priority = probing_ && now - probeSince_ > kLongestStreak ? kBelowDrawing : G_PRIORITY_DEFAULT;
      if (!probing_) {
        probing_ = true;
        probeSince_ = now;
        attach(&MainContextQueue::probe, kBelowDrawing);
      }
    }
    attach(&MainContextQueue::drain, priority);
  }

 private:
  // One idle source drains every task in order, so FIFO holds across GLib's sources. It runs
  // before drawing, as input does, unless tasks have kept the context busy for a frame's time:
  // then it waits for the frame, so that a stream of work, such as a script taking in a scan,
  // never holds the window's drawing back for long.
  void attach(GSourceFunc callback, int priority) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, priority);
    g_source_set_callback(source, callback, this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  }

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

  // Runs once the context has nothing more urgent than drawing left: the streak is over.
  static gboolean probe(gpointer data) {
    auto* self = static_cast<MainContextQueue*>(data);
    std::lock_guard lock(self->mutex_);
    self->probing_ = false;
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool scheduled_ = false;
  bool probing_ = false;
  std::chrono::steady_clock::time_point probeSince_;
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
