/*
 * Hands closures to one thread that iterates a private GLib context. post() queues work under the
 * mutex and asks GLib for one drain per batch, drain() takes the whole batch and runs it in order,
 * and run() is post() plus a wait for the result.
 */
#include "ContextThread.h"

#include <glib.h>
#include <pthread.h>

#include <future>

namespace corvanto::dispatch {

ContextThread::ContextThread(std::string name)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  std::promise<void> started;
  auto running = started.get_future();
  thread_ = std::thread([this, name = std::move(name), &started] {
    // Linux allows 15 characters and a terminator; a longer name is refused whole, not shortened.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    g_main_context_push_thread_default(context_);
    started.set_value();
    g_main_loop_run(loop_);
    // Sources the work left behind are dispatched or dropped while the context is still ours.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
  running.wait();
}

ContextThread::~ContextThread() {
  post([this] { g_main_loop_quit(loop_); });
  // The thread still iterates the context until it ends, so the join comes before both unrefs.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ContextThread::post(std::function<void()> work) {
  bool wake;
  {
    // The lock ends before GLib is called: on this very thread the invoke may call drain() at
    // once, which takes the same mutex.
    std::lock_guard lock(mutex_);
    wake = pending_.empty();
    pending_.push_back(std::move(work));
  }
  // A drain already asked for takes this work too.
  if (wake) g_main_context_invoke(context_, &ContextThread::drain, this);
}

int ContextThread::drain(void* self) {
  auto* thread = static_cast<ContextThread*>(self);
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(thread->mutex_);
    work.swap(thread->pending_);
  }
  for (const auto& item : work) item();
  return G_SOURCE_REMOVE;
}

void ContextThread::run(const std::function<void()>& work) {
  // The thread cannot wait for itself: with other work already pending no new drain is asked for,
  // and the wait would never end.
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  post([&] {
    work();
    done.set_value();
  });
  finished.wait();
}

}  // namespace corvanto::dispatch
