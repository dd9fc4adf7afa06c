#pragma once
// Work posted from any thread and run on the main thread, in posting order, when the frame loop
// drains the queue (once per frame, before scripts update). The only lock of the program lives here.
#include <chrono>
#include <condition_variable>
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

  // Work under way on another thread whose result comes back through this queue (a download, an
  // ad network's load). Thread-safe. Call work_started() before the work can post anything and
  // work_finished() once it has posted its result (or was dropped).
  void work_started();
  void work_finished();
  size_t work_outstanding() const;
  // Blocks until no work is outstanding or `budget` of wall time has passed (false then). A
  // headless run calls it before each frame: game time then stands still while real work runs,
  // so its result arrives at the same frame on a fast machine, a slow one or under valgrind.
  bool wait_for_work(std::chrono::milliseconds budget);

 private:
  mutable std::mutex mutex_;
  std::condition_variable work_done_;
  std::vector<std::function<void()>> tasks_;
  size_t outstanding_ = 0;
};

// Shorthand for MainThreadQueue::instance().post(task).
inline void post_to_main(std::function<void()> task) { MainThreadQueue::instance().post(std::move(task)); }

}  // namespace engine
