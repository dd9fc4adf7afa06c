#pragma once
// Waiting routines: C++20 coroutines owned by a script. A routine runs at once when started, up to
// its first wait, then is resumed by the frame loop when its wait is over:
//   co_await wait_seconds(0.5f);        // game time (stops while the time scale is 0)
//   co_await wait_realtime(0.5f);       // real time
//   co_await next_frame();
//   co_await wait_until([&] { return ready; });
//   co_await other_routine();           // runs the other routine to its end first
// A routine ends with its owner (the script's object destroyed or deactivated, or stopped by name).
// An exception escaping a routine is logged and ends that routine only.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Component;

namespace detail {
struct WaitGame { double until; };
struct WaitReal { double until; };
struct WaitFrame { unsigned long long after; };
struct WaitPred { std::function<bool()> pred; };
using Wait = std::variant<std::monostate, WaitGame, WaitReal, WaitFrame, WaitPred>;
struct RoutineState;
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::Wait wait;
    std::exception_ptr error;
    detail::RoutineState* state = nullptr;  // the running entry this frame belongs to
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using handle_type = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(handle_type h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool valid() const { return bool(h_); }
  handle_type release() { return std::exchange(h_, {}); }

  // Awaiting a routine from another routine runs it to its end first.
  struct Awaiter {
    handle_type child;
    bool await_ready() const noexcept { return !child; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() && { return Awaiter{release()}; }

 private:
  handle_type h_;
};

// Awaitables.
struct WaitAwaiter {
  detail::Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
WaitAwaiter wait_seconds(float seconds);
WaitAwaiter wait_realtime(float seconds);
WaitAwaiter next_frame();
WaitAwaiter wait_until(std::function<bool()> pred);
WaitAwaiter wait_while(std::function<bool()> pred);

// A started routine; safe to keep after the routine has ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  bool running() const;
  void stop();

 private:
  std::weak_ptr<detail::RoutineState> state_;
};

// The scheduler of all running routines. The frame loop calls tick() once per frame.
class Routines {
 public:
  static Routines& instance();
  RoutineHandle start(Component* owner, std::string name, Routine r);
  void stop(Component* owner, std::string_view name);  // every routine of that name
  void stop_all(Component* owner);
  bool running(Component* owner, std::string_view name) const;
  size_t count() const;
  // The names of the routines running now, sorted (the stage explorer waits for the ones an
  // action started before it calls the scene settled).
  std::vector<std::string> running_names() const;
  void tick();
  void clear();

 private:
  void step(detail::RoutineState& s);
  std::vector<std::shared_ptr<detail::RoutineState>> entries_;
};

namespace detail {
struct RoutineState {
  Component* owner = nullptr;
  std::string name;
  std::vector<Routine::handle_type> stack;  // innermost routine last
  bool done = false;
  ~RoutineState() {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) it->destroy();
  }
};
}  // namespace detail

}  // namespace engine
