#pragma once
// Tweens: values animated over time with an easing (alpha, colour, position, rotation in
// degrees, anything reachable through a setter), sequences of them, and delayed calls. One
// manager, Tweens::instance(), runs them all; the frame loop ticks it once per frame after the
// routines, with the frame's scaled (game) and real (unscaled) time.
//
// Usage:
//   auto& tw = Tweens::instance();
//   tw.play(obj, Tween::to(get_alpha, set_alpha, 1.f, 0.4f).ease(Ease::OutQuad).on_complete(done));
//   tw.play(obj, Sequence().append(Tween::to(get_rot, set_rot, -80.f, 6.f))
//                          .append(Tween::to(get_rot, set_rot, -20.f, 6.f)).loops(-1));
//   tw.delayed_call(obj, 0.8f, ready, TimeMode::Real);
//
// Contract:
// - Every tween, sequence and delayed call has an owner key (the engine passes the scene object
//   it belongs to); kill_owner() stops all of them, which is how tweens die with their object
//   and how a closing window stops its own tweens.
// - A tween started at any point moves first on the next tick(), by that tick's full time; one
//   started from a callback during a tick waits for the following tick. A tick in which no time
//   passes for it (time scale 0 for a scaled tween) still applies its start value once it is
//   past its delay: frozen, it holds there.
// - A tween of duration 0 applies its end value on its first tick and completes there.
// - on_start runs when the tween leaves its delay (a tween made with a getter reads its start
//   value at that moment); on_update after each change of the value; on_complete exactly once,
//   when the last loop ends or when killed with complete = true. Endless loops never complete
//   by themselves.
// - Callbacks may play, kill and pause tweens, their own included, at any time. An exception
//   thrown by a callback is caught and logged on the "anim" channel; that tween is stopped.
// - TweenHandle stays safe to use after its tween has finished or been killed, and after the
//   manager is gone: it then reports not playing and does nothing.
// - Main thread only.
//
// Easing curves come from tweeny; timing is our own (seconds as doubles), because tweeny's
// timeline counts whole ticks and would round a 1/60 s frame.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  InElastic, OutElastic, InOutElastic,
};

// The eased fraction at progress p (clamped to 0..1): exactly 0 at 0 and 1 at 1; the Back and
// Elastic curves leave 0..1 in between.
float eased(Ease e, float p);
// Easing by content name ("OutQuad", case ignored); nullopt when unknown.
std::optional<Ease> find_ease(std::string_view name);
// Easing by content name; an unknown name gives Linear and a warning on the "anim" channel.
Ease ease_by_name(std::string_view name);
std::string_view ease_name(Ease e);
// Every easing, in declaration order (for content checks and tests).
const std::vector<Ease>& all_eases();

enum class LoopType {
  Restart,  // each loop starts again from the start value
  Yoyo,     // every second loop plays backwards, so an even count ends where it began
};

enum class TimeMode {
  Scaled,  // game time: stops while the time scale is 0
  Real,    // unscaled time: runs through pauses and slow motion
};

class Tweens;
class Sequence;
namespace detail {
struct TweenNode;
struct TweenRun;
struct TweenControl;
}  // namespace detail

// A description of one tween, built with the factory functions and the chained options, then
// handed to Tweens::play() or to a Sequence. Copyable; each copy runs on its own.
class Tween {
 public:
  // From a given start value to `target` over `seconds`.
  static Tween value(float from, float target, float seconds, std::function<void(float)> set);
  static Tween value(Vec2 from, Vec2 target, float seconds, std::function<void(Vec2)> set);
  static Tween value(Color from, Color target, float seconds, std::function<void(Color)> set);
  // From the value the getter reports when the tween starts (after its delay, or when its
  // sequence reaches it) to `target`.
  static Tween to(std::function<float()> get, std::function<void(float)> set, float target, float seconds);
  static Tween to(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 target, float seconds);
  static Tween to(std::function<Color()> get, std::function<void(Color)> set, Color target, float seconds);
  // A punch: the value swings towards start + strength and back, `vibrato` half-swings that
  // die away (swings the other way are scaled by `elasticity`), ending on the start value.
  static Tween punch(std::function<float()> get, std::function<void(float)> set, float strength,
                     float seconds, int vibrato = 10, float elasticity = 1.f);
  static Tween punch(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 strength,
                     float seconds, int vibrato = 10, float elasticity = 1.f);
  // A shake: `vibrato` random offsets within ±strength that die away, ending on the start
  // value. The offsets come from `seed`, so a run is repeatable (headless screenshots).
  static Tween shake(std::function<float()> get, std::function<void(float)> set, float strength,
                     float seconds, int vibrato = 10, uint32_t seed = 1);
  static Tween shake(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 strength,
                     float seconds, int vibrato = 10, uint32_t seed = 1);

  // Default OutQuad.
  Tween& ease(Ease e);
  Tween& ease(std::string_view name);  // unknown → Linear, logged
  Tween& delay(float seconds);
  // count ≥ 1, or -1 for endless. Inside a sequence an endless tween plays once (logged).
  Tween& loops(int count, LoopType type = LoopType::Restart);
  // The target is an offset: the end value is start + target.
  Tween& relative(bool on = true);
  // Ignored inside a sequence, which has its own.
  Tween& time_mode(TimeMode mode);
  Tween& on_start(std::function<void()> fn);
  Tween& on_update(std::function<void()> fn);
  Tween& on_complete(std::function<void()> fn);

  float duration() const { return float(duration_); }
  // Delay plus every loop, in seconds; infinity for endless loops.
  double total_duration() const;

 private:
  friend class Tweens;
  friend class Sequence;
  friend struct detail::TweenNode;
  using Values = std::array<float, 4>;
  enum class Shape : uint8_t { Eased, Punch, Shake };

  Tween() = default;
  static Tween make(int components, Values from, Values target, bool has_from, float seconds,
                    std::function<Values()> get, std::function<void(const Values&)> set);

  // Runtime, driven by the manager or by the owning sequence. t is the position in seconds
  // from the start of the delay; returns false when the run was stopped by a callback.
  bool seek(double t, detail::TweenRun& run);
  void rewind();  // back to the start value without callbacks (a restarting sequence)
  void end_after_current_loop();  // an endless tween becomes finite (completing on kill)
  void begin();
  void render(double loop, double s);
  Values value_at(float p) const;

  // Description.
  int components_ = 0;  // 0 for a delayed call, 1 float, 2 Vec2, 4 Color
  Shape shape_ = Shape::Eased;
  Values from_{}, target_{};
  bool has_from_ = false;
  std::function<Values()> get_;
  std::function<void(const Values&)> set_;
  double duration_ = 0, delay_ = 0;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::Restart;
  bool relative_ = false;
  TimeMode time_mode_ = TimeMode::Scaled;
  Ease ease_ = Ease::OutQuad;
  int vibrato_ = 10;
  float elasticity_ = 1.f;
  uint32_t seed_ = 1;
  std::function<void()> on_start_, on_update_, on_complete_;

  // Run state.
  Values start_{}, end_{};
  std::vector<float> shake_points_;
  double pos_ = 0;
  bool started_ = false, rendered_ = false, completed_ = false;
};

// Tweens, intervals and callbacks on one timeline, played as a unit with its own loops and
// callbacks. A nested tween's delay and loops count as part of its span.
class Sequence {
 public:
  Sequence() = default;

  // At the end of the timeline.
  Sequence& append(Tween t);
  // At the same time as the item last appended or inserted (the start when there is none).
  Sequence& join(Tween t);
  // At `seconds` from the start of the timeline.
  Sequence& insert(float seconds, Tween t);
  Sequence& append_interval(float seconds);
  Sequence& append_callback(std::function<void()> fn);
  Sequence& insert_callback(float seconds, std::function<void()> fn);

  Sequence& delay(float seconds);
  // count ≥ 1, or -1 for endless. Callbacks of the timeline run once in every loop.
  Sequence& loops(int count, LoopType type = LoopType::Restart);
  Sequence& time_mode(TimeMode mode);
  Sequence& on_start(std::function<void()> fn);
  Sequence& on_update(std::function<void()> fn);
  Sequence& on_complete(std::function<void()> fn);

  // One pass of the timeline, in seconds.
  float duration() const { return float(length_); }
  double total_duration() const;

 private:
  friend class Tweens;
  friend struct detail::TweenNode;
  struct Item {
    double at = 0;
    std::optional<Tween> tween;
    std::function<void()> call;
    bool fired = false;  // callbacks: already run in this pass
    double span() const { return tween ? tween->total_duration() : 0.0; }
  };
  void place(double at, Item item);
  Sequence& insert_at(double at, Tween t);
  Sequence& insert_callback_at(double at, std::function<void()> fn);
  bool seek(double t, detail::TweenRun& run);
  bool play_span(double x0, double x1, bool forward, detail::TweenRun& run);
  void rewind_items();
  void end_after_current_loop();

  std::vector<Item> items_;  // sorted by start; equal starts keep their insertion order
  double length_ = 0, last_insert_ = 0, delay_ = 0;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::Restart;
  TimeMode time_mode_ = TimeMode::Scaled;
  std::function<void()> on_start_, on_update_, on_complete_;
  double pos_ = 0;
  bool started_ = false, rendered_ = false, completed_ = false;
};

// The caller's grip on a playing tween, sequence or delayed call. Default-constructed, or
// after its tween has ended, every operation is a no-op.
class TweenHandle {
 public:
  TweenHandle() = default;
  // Stops it. With complete = true it first jumps to its end: the end value is applied, the
  // callbacks still ahead on a sequence's timeline run, then on_complete. An endless tween
  // ends at the end of its current loop.
  void kill(bool complete = false);
  void pause();
  void resume();
  // Alive (delay included) and not paused.
  bool is_playing() const;
  // Ended by reaching its end or by kill(true).
  bool is_complete() const;
  // Not yet ended (playing or paused).
  bool is_alive() const;

 private:
  friend class Tweens;
  explicit TweenHandle(std::shared_ptr<detail::TweenControl> c) : control_(std::move(c)) {}
  std::shared_ptr<detail::TweenControl> control_;
};

// Runs every tween. One per process (instance()); tests may make their own.
class Tweens {
 public:
  Tweens();
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  static Tweens& instance();

  // `owner` may be null for tweens that belong to nothing (kill_owner(nullptr) does nothing).
  TweenHandle play(const void* owner, Tween tween);
  TweenHandle play(const void* owner, Sequence sequence);
  // Calls fn once `seconds` have passed (0: on the next tick).
  TweenHandle delayed_call(const void* owner, float seconds, std::function<void()> fn,
                           TimeMode mode = TimeMode::Scaled);

  // Once per frame. Negative or non-finite times count as 0.
  void tick(float scaled_dt, float real_dt);

  void kill_owner(const void* owner, bool complete = false);
  void kill_all(bool complete = false);
  // Live tweens, sequences and delayed calls (of one owner).
  std::size_t size() const;
  std::size_t count(const void* owner) const;

 private:
  friend class TweenHandle;
  TweenHandle add(std::unique_ptr<detail::TweenNode> node);
  void kill_node(detail::TweenNode* node, bool complete);
  void step(detail::TweenNode* node, double dt);
  void finish(detail::TweenNode* node);
  void retire(detail::TweenNode* node, bool completed);
  void compact();
  template <class Fn>
  void guarded(detail::TweenNode* node, Fn&& fn);

  std::vector<std::unique_ptr<detail::TweenNode>> active_, pending_;
  int depth_ = 0;  // > 0 while callbacks may be running: dead nodes are removed later
  bool ticking_ = false;
};

}  // namespace engine
