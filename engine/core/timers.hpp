#pragma once
// Delayed calls: run a function after some seconds of game time or real time. Each call belongs
// to an object (and optionally a component and a name), and dies with it. Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;
class Component;

class Timers {
 public:
  static Timers& instance();
  // Returns an id usable with cancel_id().
  unsigned long after(Object* owner, float seconds, bool realtime, std::function<void()> fn,
                      const Component* comp = nullptr, std::string name = {});
  void cancel_id(unsigned long id);
  // Cancels the component's calls named `name` (all of them when name is empty).
  void cancel(const Component* comp, std::string_view name);
  void cancel_owner(const Object* owner);
  void tick();  // runs the calls that are due, in due order
  void clear();
  size_t pending() const { return calls_.size(); }

 private:
  struct Call {
    unsigned long id;
    Object* owner;
    const Component* comp;
    std::string name;
    bool realtime;
    double due;
    std::function<void()> fn;
  };
  std::vector<Call> calls_;
  unsigned long next_id_ = 1;
};

}  // namespace engine
