#include "ContextThread.h"

#include <glib.h>
#include <pthread.h>

#include <future>

namespace corvanto::dispatch {

namespace {

gboolean runWork(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteWork(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

ContextThread::ContextThread(std::string name)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  std::promise<void> started;
  auto running = started.get_future();
  thread_ = std::thread([this, name = std::move(name), &started] {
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
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ContextThread::post(std::function<void()> work) {
  g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, &runWork, new std::function<void()>(std::move(work)),
                             &deleteWork);
}

void ContextThread::run(const std::function<void()>& work) {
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
