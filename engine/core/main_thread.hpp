#pragma once
// Work posted from any thread and run on the main thread, in posting order, when the frame loop
// drains the queue (once per frame, before scripts update). The only lock of the program lives here.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  static MainThreadQueue& instance();
  // Thread-safe. The task runs on the main thread during a later drain().
  void post(std::function<void()> task);
  // Main thread only: runs everything posted so far. Tasks posted while draining run next time.
  // An exception from a task is caught and logged; the other tasks still run.
  size_t drain();
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

// Shorthand for MainThreadQueue::instance().post(task).
inline void post_to_main(std::function<void()> task) { MainThreadQueue::instance().post(std::move(task)); }

}  // namespace engine
