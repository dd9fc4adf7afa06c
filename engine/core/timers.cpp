/*
 * Keeps delayed calls in an unsorted list, each with an absolute due time on the game clock or the
 * real clock, fixed when the call is added. A tick moves the due calls out of the list before it
 * runs them, so a call added by a callback waits for a later tick, even with a delay of zero.
 */
#include "engine/core/timers.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"

#include <algorithm>

namespace engine {

Timers& Timers::instance() {
  static Timers t;
  return t;
}

unsigned long Timers::after(Object* owner, float seconds, bool realtime, std::function<void()> fn,
                            const Component* comp, std::string name) {
  double now = realtime ? Time::realtime() : Time::time();
  calls_.push_back({next_id_, owner, comp, std::move(name), realtime, now + seconds, std::move(fn)});
  return next_id_++;
}

void Timers::cancel_id(unsigned long id) {
  std::erase_if(calls_, [&](const Call& c) { return c.id == id; });
}
void Timers::cancel(const Component* comp, std::string_view name) {
  std::erase_if(calls_, [&](const Call& c) { return c.comp == comp && (name.empty() || c.name == name); });
}
void Timers::cancel_owner(const Object* owner) {
  std::erase_if(calls_, [&](const Call& c) { return c.owner == owner; });
}
void Timers::clear() { calls_.clear(); }

void Timers::tick() {
  // Take the due calls out first: a call may add or cancel others.
  std::vector<Call> due;
  const double t = Time::time(), rt = Time::realtime();
  for (auto it = calls_.begin(); it != calls_.end();) {
    // Each call is compared with its own clock; the slack keeps a rounding error in now + seconds
    // from costing a tick.
    if (it->due <= (it->realtime ? rt : t) + 1e-9) {
      due.push_back(std::move(*it));
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
  // Stable, so calls with equal due times run in the order they were added.
  std::stable_sort(due.begin(), due.end(), [](const Call& a, const Call& b) { return a.due < b.due; });
  for (auto& c : due) {
    try {
      c.fn();
    } catch (const std::exception& e) {
      log::error("script", "delayed call {} threw: {}", c.name, e.what());
    }
  }
}

}  // namespace engine
