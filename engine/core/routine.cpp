/*
 * Keeps each running coroutine as a stack of frames and resumes the innermost one when its wait is
 * over. The wait functions store a deadline, frame number or predicate in the promise of the
 * routine that awaits them; tick() tests that value and hands ready entries to step(), which
 * resumes them, removes finished frames and goes on with the parent. Stopping only sets a done
 * flag, so the frames live on until tick() erases the entry.
 */
#include "engine/core/routine.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"

#include <algorithm>

namespace engine {

// Pushes the child on the shared stack and returns its handle, so it starts at once by symmetric
// transfer, inside the same resume() call in step(). The parent's wait is reset to monostate,
// which later tells step() that the parent can go on as soon as the child has finished.
std::coroutine_handle<> Routine::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  auto* state = parent.promise().state;
  child.promise().state = state;
  parent.promise().wait = std::monostate{};
  if (state) state->stack.push_back(child);
  return child;
}

// The deadline is fixed when the awaitable is made: at game time 10, wait_seconds(0.5f) stores
// 10.5.
WaitAwaiter wait_seconds(float seconds) { return {detail::WaitGame{Time::time() + seconds}}; }
WaitAwaiter wait_realtime(float seconds) { return {detail::WaitReal{Time::realtime() + seconds}}; }
// Stores the current frame number, so a tick within the same frame does not end the wait.
WaitAwaiter next_frame() { return {detail::WaitFrame{Time::frame_count()}}; }
WaitAwaiter wait_until(std::function<bool()> pred) { return {detail::WaitPred{std::move(pred)}}; }
WaitAwaiter wait_while(std::function<bool()> pred) {
  return {detail::WaitPred{[p = std::move(pred)] { return !p(); }}};
}

bool RoutineHandle::running() const {
  auto s = state_.lock();
  return s && !s->done;
}
// Only marks the entry; the handle is weak, so this does nothing once the entry is gone.
void RoutineHandle::stop() {
  if (auto s = state_.lock()) s->done = true;
}

Routines& Routines::instance() {
  static Routines r;
  return r;
}

RoutineHandle Routines::start(Component* owner, std::string name, Routine r) {
  if (!r.valid()) return {};
  auto s = std::make_shared<detail::RoutineState>();
  s->owner = owner;
  s->name = std::move(name);
  auto h = r.release();
  h.promise().state = s.get();
  // The entry is complete and listed before the first step, so code inside the routine can already
  // find or stop it by name.
  s->stack.push_back(h);
  entries_.push_back(s);
  step(*s);  // run at once up to the first wait
  return RoutineHandle(s);
}

void Routines::step(detail::RoutineState& s) {
  // Resume the innermost routine; when one finishes, resume its parent in the same frame.
  while (!s.done && !s.stack.empty()) {
    auto h = s.stack.back();
    h.resume();
    if (h.promise().error) {
      try {
        std::rethrow_exception(h.promise().error);
      } catch (const std::exception& e) {
        log::error("script", "routine {} stopped by an exception: {}", s.name, e.what());
      } catch (...) {
        log::error("script", "routine {} stopped by an unknown exception", s.name);
      }
      s.done = true;
      return;
    }
    // Awaiting a child pushed it; it ran up to its first wait already.
    auto top = s.stack.back();
    if (!top.done()) return;
    while (!s.stack.empty() && s.stack.back().done()) {
      // A finished frame stays suspended at its final point and has to be destroyed by hand.
      s.stack.back().destroy();
      s.stack.pop_back();
    }
    if (s.stack.empty()) {
      s.done = true;
      return;
    }
    // The parent waits for nothing more: go round and resume it now.
    if (!std::holds_alternative<std::monostate>(s.stack.back().promise().wait)) return;
  }
}

namespace {
bool ready(detail::Wait& w) {
  struct V {
    bool operator()(std::monostate) const { return true; }
    bool operator()(const detail::WaitGame& g) const { return Time::time() + 1e-9 >= g.until; }
    bool operator()(const detail::WaitReal& r) const { return Time::realtime() + 1e-9 >= r.until; }
    bool operator()(const detail::WaitFrame& f) const { return Time::frame_count() > f.after; }
    bool operator()(detail::WaitPred& p) const { return !p.pred || p.pred(); }
  };
  return std::visit(V{}, w);
}
}  // namespace

void Routines::tick() {
  // Routines started during this tick wait for the next one.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    auto s = entries_[i];  // keep alive while stepping
    if (s->done || s->stack.empty()) continue;
    auto& w = s->stack.back().promise().wait;
    bool go = false;
    try {
      go = ready(w);
    } catch (const std::exception& e) {
      log::error("script", "routine {}: wait condition threw: {}", s->name, e.what());
      s->done = true;
    }
    if (go) {
      // Cleared before step(), which may destroy the frame that w refers to.
      w = std::monostate{};
      step(*s);
    }
  }
  std::erase_if(entries_, [](auto& s) { return s->done; });
}

void Routines::stop(Component* owner, std::string_view name) {
  for (auto& s : entries_)
    if (s->owner == owner && s->name == name) s->done = true;
}

void Routines::stop_all(Component* owner) {
  for (auto& s : entries_)
    if (s->owner == owner) s->done = true;
}

bool Routines::running(Component* owner, std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](auto& s) { return !s->done && s->owner == owner && s->name == name; });
}

size_t Routines::count() const {
  return size_t(std::count_if(entries_.begin(), entries_.end(), [](auto& s) { return !s->done; }));
}

std::vector<std::string> Routines::running_names() const {
  std::vector<std::string> out;
  for (auto& s : entries_)
    if (!s->done) out.push_back(s->name);
  std::sort(out.begin(), out.end());
  return out;
}

void Routines::clear() { entries_.clear(); }  // between runs only, never from inside a routine

}  // namespace engine
