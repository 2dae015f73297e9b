#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace corvanto::dispatch {

// A thread that runs a GLib main context of its own. Libraries that attach their sources to the
// thread-default context when their objects are made (GUPnP, GSSDP, libsoup) are used only
// from work run here, so no other loop ever waits on them.
class ContextThread {
 public:
  explicit ContextThread(std::string name);
  // Runs what was posted before, then ends the loop and joins the thread.
  ~ContextThread();
  ContextThread(const ContextThread&) = delete;
  ContextThread& operator=(const ContextThread&) = delete;

  void post(std::function<void()> work);
  // Runs `work` on the thread and returns once it has run; from the thread itself, at once.
  void run(const std::function<void()>& work);
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  static int drain(void* self);

  // Work passes through a queue of ours rather than in GLib's sources, whose locking the
  // sanitizers cannot see.
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace corvanto::dispatch
