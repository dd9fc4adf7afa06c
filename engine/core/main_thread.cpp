/*
 * Hands closures from other threads to the caller of drain() and counts work still running
 * elsewhere. One mutex guards both the task list and the counter, and each work_finished() wakes
 * wait_for_work() to look at the counter again.
 */
#include "engine/core/main_thread.hpp"

#include "engine/core/log.hpp"

#include <exception>

namespace engine {

MainThreadQueue& MainThreadQueue::instance() {
  static MainThreadQueue q;
  return q;
}

void MainThreadQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

size_t MainThreadQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock and running outside it lets a task call post() without deadlocking
    // on the mutex.
    batch.swap(tasks_);
  }
  for (auto& t : batch) {
    try {
      if (t) t();
    } catch (const std::exception& e) {
      log::error("script", "main-thread task failed: {}", e.what());
    } catch (...) {
      log::error("script", "main-thread task failed with an unknown exception");
    }
  }
  return batch.size();
}

void MainThreadQueue::work_started() {
  std::lock_guard lock(mutex_);
  ++outstanding_;
}

void MainThreadQueue::work_finished() {
  {
    std::lock_guard lock(mutex_);
    // Stops at 0, because a wrapped unsigned count would keep wait_for_work() blocked for its
    // whole budget.
    if (outstanding_ > 0) --outstanding_;
  }
  work_done_.notify_all();
}

size_t MainThreadQueue::work_outstanding() const {
  std::lock_guard lock(mutex_);
  return outstanding_;
}

bool MainThreadQueue::wait_for_work(std::chrono::milliseconds budget) {
  std::unique_lock lock(mutex_);
  return work_done_.wait_for(lock, budget, [this] { return outstanding_ == 0; });
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace engine
