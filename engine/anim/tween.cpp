/*
 * Turns elapsed seconds into values handed to setter functions, for single tweens and for
 * timelines of them. The manager holds each running animation as a node; a tick adds the frame
 * time to it and seeks its tween or sequence to that position. Seeking is by absolute position, so
 * a sequence drives its child tweens through the same call, forwards or backwards. Nodes and
 * handles share a small control block, which outlives the node and keeps the outcome. Callbacks
 * may start or stop animations while a step runs, so ended nodes are only marked and are erased
 * once no step is on the stack.
 */
#include "engine/anim/tween.hpp"

#include "engine/core/engine.hpp"

#include <tweeny.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/log.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Easing

namespace {

struct EaseName {
  Ease ease;
  std::string_view name;
};

// Serves lookup in both directions and all_eases(), whose order is the order here. A new easing
// needs a row here and a case in eased(); without the row it can't be found by name and
// ease_name() reports it as "Linear".
constexpr EaseName kEaseNames[] = {
    {Ease::Linear, "Linear"},
    {Ease::InQuad, "InQuad"},       {Ease::OutQuad, "OutQuad"},       {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},     {Ease::OutCubic, "OutCubic"},     {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},     {Ease::OutQuart, "OutQuart"},     {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},     {Ease::OutQuint, "OutQuint"},     {Ease::InOutQuint, "InOutQuint"},
    {Ease::InSine, "InSine"},       {Ease::OutSine, "OutSine"},       {Ease::InOutSine, "InOutSine"},
    {Ease::InExpo, "InExpo"},       {Ease::OutExpo, "OutExpo"},       {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},       {Ease::OutCirc, "OutCirc"},       {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},       {Ease::OutBack, "OutBack"},       {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},   {Ease::OutBounce, "OutBounce"},   {Ease::InOutBounce, "InOutBounce"},
    {Ease::InElastic, "InElastic"}, {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"},
};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower takes an int that must fit an unsigned char, so a char with a negative value has to be
  // cast first.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// tweeny's curves are written as start + (end - start) * f(p), except InBounce, which mixes in
// `end` alone; evaluating them on 0..1 and interpolating ourselves keeps every curve right for
// any start value and for every component of a colour.
template <class Curve>
float unit(const Curve& curve, float p) {
  return curve.run(p, 0.f, 1.f);
}

}  // namespace

// Maps progress to eased progress. Input at or beyond either end gives exactly 0 or 1 whatever the
// curve; in between, the back and elastic curves may leave 0..1, so callers must not assume the
// result is bounded.
float eased(Ease e, float p) {
  if (!(p > 0.f)) return 0.f;  // NaN lands here too
  if (p >= 1.f) return 1.f;
  using E = tweeny::easing;
  switch (e) {
    case Ease::Linear: return unit(E::linear, p);
    case Ease::InQuad: return unit(E::quadraticIn, p);
    case Ease::OutQuad: return unit(E::quadraticOut, p);
    case Ease::InOutQuad: return unit(E::quadraticInOut, p);
    case Ease::InCubic: return unit(E::cubicIn, p);
    case Ease::OutCubic: return unit(E::cubicOut, p);
    case Ease::InOutCubic: return unit(E::cubicInOut, p);
    case Ease::InQuart: return unit(E::quarticIn, p);
    case Ease::OutQuart: return unit(E::quarticOut, p);
    case Ease::InOutQuart: return unit(E::quarticInOut, p);
    case Ease::InQuint: return unit(E::quinticIn, p);
    case Ease::OutQuint: return unit(E::quinticOut, p);
    case Ease::InOutQuint: return unit(E::quinticInOut, p);
    case Ease::InSine: return unit(E::sinusoidalIn, p);
    case Ease::OutSine: return unit(E::sinusoidalOut, p);
    case Ease::InOutSine: return unit(E::sinusoidalInOut, p);
    case Ease::InExpo: return unit(E::exponentialIn, p);
    case Ease::OutExpo: return unit(E::exponentialOut, p);
    case Ease::InOutExpo: return unit(E::exponentialInOut, p);
    case Ease::InCirc: return unit(E::circularIn, p);
    case Ease::OutCirc: return unit(E::circularOut, p);
    case Ease::InOutCirc: return unit(E::circularInOut, p);
    case Ease::InBack: return unit(E::backIn, p);
    case Ease::OutBack: return unit(E::backOut, p);
    case Ease::InOutBack: return unit(E::backInOut, p);
    case Ease::InBounce: return unit(E::bounceIn, p);
    case Ease::OutBounce: return unit(E::bounceOut, p);
    case Ease::InOutBounce: return unit(E::bounceInOut, p);
    case Ease::InElastic: return unit(E::elasticIn, p);
    case Ease::OutElastic: return unit(E::elasticOut, p);
    case Ease::InOutElastic: return unit(E::elasticInOut, p);
  }
  // Reached only by a value with no case above, which then behaves as linear.
  return p;
}

std::optional<Ease> find_ease(std::string_view name) {
  for (const auto& n : kEaseNames)
    if (same_name(n.name, name)) return n.ease;
  return std::nullopt;
}

Ease ease_by_name(std::string_view name) {
  if (auto e = find_ease(name)) return *e;
  log::warn("anim", "unknown easing \"{}\"; using Linear", name);
  return Ease::Linear;
}

std::string_view ease_name(Ease e) {
  for (const auto& n : kEaseNames)
    if (n.ease == e) return n.name;
  return "Linear";
}

// Built on first use and kept for the life of the process, so the returned reference stays valid.
const std::vector<Ease>& all_eases() {
  static const std::vector<Ease> list = [] {
    std::vector<Ease> v;
    for (const auto& n : kEaseNames) v.push_back(n.ease);
    return v;
  }();
  return list;
}

// ---------------------------------------------------------------------------------------------
// Internals shared by tweens, sequences and the manager

namespace detail {

// Shared by a node and its handles. The node pointer is cleared when the tween ends, while
// `completed` stays readable, so a handle can still be asked about a tween whose node has been
// erased.
struct TweenControl {
  Tweens* manager = nullptr;
  TweenNode* node = nullptr;  // null once the tween has ended
  bool paused = false;
  bool completed = false;
};

// One running animation. The play() overloads fill exactly one of `tween` and `sequence`; the
// methods below rely on that, since they dereference `sequence` whenever `tween` is empty.
struct TweenNode {
  // A request that makes TweenRun::alive() false, so that a seek in progress unwinds. Complete is
  // acted on later by step(), whereas Kill goes together with `dead`.
  enum class Stop { None, Kill, Complete };

  const void* owner = nullptr;
  TimeMode mode = TimeMode::Scaled;
  std::optional<Tween> tween;
  std::optional<Sequence> sequence;
  std::shared_ptr<TweenControl> control = std::make_shared<TweenControl>();
  // Time played, including any delay, counted from the first tick that steps the node. Paused
  // ticks add nothing.
  double elapsed = 0;
  Stop stop = Stop::None;
  // The tween has ended, but its memory stays until compact() can erase it, as raw pointers to the
  // node may still be in use.
  bool dead = false;
  bool busy = false;  // its callbacks are on the stack

  double total() const { return tween ? tween->total_duration() : sequence->total_duration(); }
  bool seek(double t, TweenRun& run) { return tween ? tween->seek(t, run) : sequence->seek(t, run); }
  bool root_completed() const { return tween ? tween->completed_ : sequence->completed_; }
  void end_after_current_loop() {
    if (tween) tween->end_after_current_loop();
    else sequence->end_after_current_loop();
  }
};

// One advance of a node; callbacks report through it whether the node is still running.
struct TweenRun {
  TweenNode* node;
  bool alive() const { return !node->dead && node->stop == TweenNode::Stop::None; }
  // An empty callback still yields the alive state. On false the caller must return at once
  // without touching more values, because the tween was stopped from inside the callback.
  bool call(const std::function<void()>& fn) {
    if (fn) fn();
    return alive();
  }
};

}  // namespace detail

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Sums of float frame times drift; a tween this close to its end is at its end.
constexpr double kEndSnap = 1e-6;
// A hitch can cross many short loops at once; beyond this many, whole loops are skipped (an
// even number, so a yoyo keeps its direction) rather than replayed one by one.
constexpr double kMaxLoopsPerStep = 256;

// Loop numbers are kept as double because an endless tween can count past the range of int; fmod
// tests them without a conversion.
bool odd(double loop) { return std::fmod(loop, 2.0) == 1.0; }

// Negative, infinite and NaN input all become 0, so the position arithmetic further on only meets
// finite durations and delays.
double seconds_or_zero(float s, std::string_view what) {
  if (std::isfinite(s) && s >= 0.f) return s;
  log::warn("anim", "{} of {} seconds is not usable; using 0", what, s);
  return 0.0;
}

int checked_loops(int count) {
  if (count == -1 || count >= 1) return count;
  log::warn("anim", "loop count {} is not usable (1 or more, or -1 for endless); using 1", count);
  return 1;
}

using Values = std::array<float, 4>;

Values pack(float v) { return {v, 0, 0, 0}; }
Values pack(Vec2 v) { return {v.x, v.y, 0, 0}; }
Values pack(Color c) { return {c.r, c.g, c.b, c.a}; }

template <class T>
std::function<void(const Values&)> setter(std::function<void(T)> set);
template <>
std::function<void(const Values&)> setter(std::function<void(float)> set) {
  // An empty setter has to stay empty. Wrapped in a lambda it would look set, pass the test in
  // render() and throw when called.
  if (!set) return {};
  return [set = std::move(set)](const Values& v) { set(v[0]); };
}
template <>
std::function<void(const Values&)> setter(std::function<void(Vec2)> set) {
  if (!set) return {};
  return [set = std::move(set)](const Values& v) { set(Vec2{v[0], v[1]}); };
}
template <>
std::function<void(const Values&)> setter(std::function<void(Color)> set) {
  if (!set) return {};
  return [set = std::move(set)](const Values& v) { set(Color{v[0], v[1], v[2], v[3]}); };
}

template <class T>
std::function<Values()> getter(std::function<T()> get) {
  // Kept empty for the same reason as in setter(): make() tests the result to decide whether a
  // start value can be read.
  if (!get) return {};
  return [get = std::move(get)] { return pack(get()); };
}

// A small repeatable generator for shake offsets (xorshift32).
float next_unit(uint32_t& state) {
  // A state of 0 would stay 0 through every shift, so the caller must supply a non-zero one. The
  // result lies in about -1 to 1.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return float(state) / float(std::numeric_limits<uint32_t>::max()) * 2.f - 1.f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tween

Tween Tween::make(int components, Values from, Values target, bool has_from, float seconds,
                  std::function<Values()> get, std::function<void(const Values&)> set) {
  // All factories end here. Values of one, two or four components share one array of four floats,
  // and `components` says how many take part. For punch and shake `target` holds the strength, not
  // an end value.
  Tween t;
  t.components_ = components;
  t.from_ = from;
  t.target_ = target;
  t.has_from_ = has_from;
  t.duration_ = seconds_or_zero(seconds, "a tween duration");
  t.get_ = std::move(get);
  t.set_ = std::move(set);
  if (!has_from && !t.get_) {
    log::warn("anim", "a tween without a getter starts from 0");
    t.has_from_ = true;
  }
  return t;
}

Tween Tween::value(float from, float target, float seconds, std::function<void(float)> set) {
  return make(1, pack(from), pack(target), true, seconds, {}, setter(std::move(set)));
}
Tween Tween::value(Vec2 from, Vec2 target, float seconds, std::function<void(Vec2)> set) {
  return make(2, pack(from), pack(target), true, seconds, {}, setter(std::move(set)));
}
Tween Tween::value(Color from, Color target, float seconds, std::function<void(Color)> set) {
  return make(4, pack(from), pack(target), true, seconds, {}, setter(std::move(set)));
}
Tween Tween::to(std::function<float()> get, std::function<void(float)> set, float target, float seconds) {
  return make(1, {}, pack(target), false, seconds, getter(std::move(get)), setter(std::move(set)));
}
Tween Tween::to(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 target, float seconds) {
  return make(2, {}, pack(target), false, seconds, getter(std::move(get)), setter(std::move(set)));
}
Tween Tween::to(std::function<Color()> get, std::function<void(Color)> set, Color target, float seconds) {
  return make(4, {}, pack(target), false, seconds, getter(std::move(get)), setter(std::move(set)));
}

Tween Tween::punch(std::function<float()> get, std::function<void(float)> set, float strength,
                   float seconds, int vibrato, float elasticity) {
  Tween t = make(1, {}, pack(strength), false, seconds, getter(std::move(get)), setter(std::move(set)));
  t.shape_ = Shape::Punch;
  // At least 1, because value_at() uses vibrato as a segment count and reads the points at both
  // ends of a segment.
  t.vibrato_ = std::max(1, vibrato);
  t.elasticity_ = elasticity;
  return t;
}
Tween Tween::punch(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 strength,
                   float seconds, int vibrato, float elasticity) {
  Tween t = make(2, {}, pack(strength), false, seconds, getter(std::move(get)), setter(std::move(set)));
  t.shape_ = Shape::Punch;
  t.vibrato_ = std::max(1, vibrato);
  t.elasticity_ = elasticity;
  return t;
}
Tween Tween::shake(std::function<float()> get, std::function<void(float)> set, float strength,
                   float seconds, int vibrato, uint32_t seed) {
  Tween t = make(1, {}, pack(strength), false, seconds, getter(std::move(get)), setter(std::move(set)));
  t.shape_ = Shape::Shake;
  t.vibrato_ = std::max(1, vibrato);
  t.seed_ = seed;
  return t;
}
Tween Tween::shake(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 strength,
                   float seconds, int vibrato, uint32_t seed) {
  Tween t = make(2, {}, pack(strength), false, seconds, getter(std::move(get)), setter(std::move(set)));
  t.shape_ = Shape::Shake;
  t.vibrato_ = std::max(1, vibrato);
  t.seed_ = seed;
  return t;
}

Tween& Tween::ease(Ease e) {
  ease_ = e;
  return *this;
}
Tween& Tween::ease(std::string_view name) {
  ease_ = ease_by_name(name);
  return *this;
}
Tween& Tween::delay(float seconds) {
  delay_ = seconds_or_zero(seconds, "a tween delay");
  return *this;
}
Tween& Tween::loops(int count, LoopType type) {
  loops_ = checked_loops(count);
  loop_type_ = type;
  return *this;
}
Tween& Tween::relative(bool on) {
  relative_ = on;
  return *this;
}
Tween& Tween::time_mode(TimeMode mode) {
  time_mode_ = mode;
  return *this;
}
Tween& Tween::on_start(std::function<void()> fn) {
  on_start_ = std::move(fn);
  return *this;
}
Tween& Tween::on_update(std::function<void()> fn) {
  on_update_ = std::move(fn);
  return *this;
}
Tween& Tween::on_complete(std::function<void()> fn) {
  on_complete_ = std::move(fn);
  return *this;
}

// The delay counts once, not per loop: delay 0.5, duration 1 and 3 loops give 3.5. An endless
// tween of zero duration would never advance, so its total is just the delay and it ends there.
double Tween::total_duration() const {
  if (loops_ < 0) return duration_ > 0 ? kInf : delay_;
  return delay_ + duration_ * loops_;
}

// Runs at the first seek past the delay, not when the tween is built, so the getter reports the
// value at the moment movement starts. With relative set, a start of 5 and a target of 3 end at 8.
void Tween::begin() {
  start_ = has_from_ || !get_ ? from_ : get_();
  for (int i = 0; i < 4; ++i) end_[i] = relative_ ? start_[i] + target_[i] : target_[i];
  if (shape_ == Shape::Shake) {
    // Offsets at vibrato + 1 points, zero at both ends so the shake leaves and returns to the
    // start value without a jump.
    uint32_t state = seed_ ? seed_ : 1u;
    // One row of components for each point. Indices 0 and vibrato are left at zero and only the
    // inner ones are drawn, so a vibrato of 1 has no inner points and doesn't move the value.
    shake_points_.assign(size_t(vibrato_ + 1) * size_t(components_), 0.f);
    for (int i = 1; i < vibrato_; ++i)
      for (int c = 0; c < components_; ++c) shake_points_[size_t(i * components_ + c)] = next_unit(state);
  }
}

Tween::Values Tween::value_at(float p) const {
  Values v = start_;
  switch (shape_) {
    case Shape::Eased: {
      const float e = eased(ease_, p);
      for (int i = 0; i < components_; ++i) v[i] = start_[i] + (end_[i] - start_[i]) * e;
      break;
    }
    case Shape::Punch: {
      // A sine with `vibrato` half-waves under a falling line. With vibrato 2, strength 10 and
      // elasticity 0.5, p = 0.25 gives w = 0.75 and an offset of 7.5; p = 0.75 gives w = -0.25,
      // halved to -0.125, an offset of -1.25. Elasticity thus scales only the swing against the
      // strength's direction. The easing isn't used.
      float w = (1.f - p) * std::sin(std::numbers::pi_v<float> * float(vibrato_) * p);
      if (w < 0.f) w *= elasticity_;
      for (int i = 0; i < components_; ++i) v[i] = start_[i] + target_[i] * w;
      break;
    }
    case Shape::Shake: {
      // Interpolates between neighbouring points while fading out. With vibrato 4 and p = 0.625,
      // seg is 2.5, so k = 2, f = 0.5, and the mean of points 2 and 3 is scaled by 0.375.
      const float seg = p * float(vibrato_);
      // At p = 1 seg equals vibrato; without the cap, k + 1 would index past the last point.
      const int k = std::min(int(seg), vibrato_ - 1);
      const float f = seg - float(k);
      for (int c = 0; c < components_; ++c) {
        const float a = shake_points_[size_t(k * components_ + c)];
        const float b = shake_points_[size_t((k + 1) * components_ + c)];
        v[c] = start_[c] + target_[c] * (a + (b - a) * f) * (1.f - p);
      }
      break;
    }
  }
  return v;
}

void Tween::render(double loop, double s) {
  if (components_ == 0 || !set_) return;
  // On the odd loops of a yoyo progress runs from 1 down to 0. The curve is evaluated at the
  // mirrored progress, so the way back retraces the way out exactly.
  const double p = loop_type_ == LoopType::Yoyo && odd(loop) ? 1.0 - s : s;
  set_(value_at(float(p)));
}

// Moves the tween to an absolute time, delay included, and returns false if a callback stopped the
// running node. The position may go backwards when a sequence plays its return leg.
bool Tween::seek(double t, detail::TweenRun& run) {
  const double total = total_duration();
  t = std::clamp(t, 0.0, total);
  // `rendered_` matters here: after rewind() the position is already 0, yet a seek to 0 must still
  // write the value and run the callbacks.
  if (rendered_ && t == pos_) return true;
  const bool backward = t < pos_;
  pos_ = t;
  if (t < total) completed_ = false;  // a yoyo sequence can bring a finished tween back

  if (t < delay_) {
    // Only a sequence playing backwards brings a started tween back into its delay.
    if (backward && rendered_) {
      render(0, 0);
      return run.call(on_update_);
    }
    return true;
  }
  // Stays set across rewind(), so a tween repeated by a looping sequence keeps its first start
  // value and shake points, and on_start runs once.
  if (!started_) {
    started_ = true;
    begin();
    if (!run.call(on_start_)) return false;
  }

  const double u = t - delay_;
  double loop = 0, s = 1;
  // With delay 0.25, duration 0.5 and 3 loops, t = 0.875 gives u = 0.625, loop 1 and s = 0.25,
  // which a yoyo mirrors to 0.75. At the very end the division would name loop 3, so the branch
  // below holds loop 2 at s = 1. Zero durations also skip the division and go straight to s = 1.
  if (duration_ > 0 && !(loops_ >= 0 && u >= duration_ * loops_)) {
    loop = std::floor(u / duration_);
    s = (u - loop * duration_) / duration_;
  } else if (loops_ > 0) {
    loop = loops_ - 1;
  }
  render(loop, s);
  rendered_ = true;
  if (!run.call(on_update_)) return false;
  if (t >= total && !completed_) {
    completed_ = true;
    if (!run.call(on_complete_)) return false;
  }
  return true;
}

// Prepares the tween for another pass of its sequence. The start value is written back at once,
// without on_update, and only if something had been rendered. Clearing `completed_` lets
// on_complete run again in the next pass.
void Tween::rewind() {
  if (started_ && rendered_) render(0, 0);
  pos_ = 0;
  rendered_ = false;
  completed_ = false;
}

// Makes an endless tween finite so that it has an end to seek to. At position 0.875 with delay
// 0.25 and duration 0.5, one loop is done, so the count becomes 2. A tween not yet started gets
// one loop.
void Tween::end_after_current_loop() {
  if (loops_ >= 0) return;
  double done = 0;
  if (started_ && duration_ > 0) done = std::floor(std::max(0.0, pos_ - delay_) / duration_);
  // The cap keeps the conversion to int and the added 1 within range.
  loops_ = int(std::min(done, 1e9)) + 1;
}

// ---------------------------------------------------------------------------------------------
// Sequence

void Sequence::place(double at, Item item) {
  last_insert_ = at;
  item.at = at;
  length_ = std::max(length_, at + item.span());
  // upper_bound puts an item after those with the same start, so equal times keep the order in
  // which they were added. play_span() needs the list sorted.
  auto pos = std::upper_bound(items_.begin(), items_.end(), at,
                              [](double a, const Item& it) { return a < it.at; });
  items_.insert(pos, std::move(item));
}

Sequence& Sequence::append(Tween t) { return insert_at(length_, std::move(t)); }

// Starts together with the item placed last, callbacks included. After append_interval() that is
// the beginning of the interval, not its end.
Sequence& Sequence::join(Tween t) { return insert_at(last_insert_, std::move(t)); }

Sequence& Sequence::insert(float seconds, Tween t) {
  return insert_at(seconds_or_zero(seconds, "a sequence position"), std::move(t));
}

Sequence& Sequence::insert_at(double at, Tween t) {
  if (t.loops_ < 0) {
    log::warn("anim", "an endless tween inside a sequence plays once");
    // An endless tween's span can be infinite, which would push the sequence's length, and with it
    // the next append position, to infinity.
    t.loops_ = 1;
  }
  Item item;
  item.tween = std::move(t);
  place(at, std::move(item));
  return *this;
}

Sequence& Sequence::append_interval(float seconds) {
  last_insert_ = length_;
  length_ += seconds_or_zero(seconds, "an interval");
  return *this;
}

Sequence& Sequence::append_callback(std::function<void()> fn) { return insert_callback_at(length_, std::move(fn)); }

Sequence& Sequence::insert_callback(float seconds, std::function<void()> fn) {
  return insert_callback_at(seconds_or_zero(seconds, "a sequence position"), std::move(fn));
}

Sequence& Sequence::insert_callback_at(double at, std::function<void()> fn) {
  Item item;
  item.call = std::move(fn);
  place(at, std::move(item));
  return *this;
}

Sequence& Sequence::delay(float seconds) {
  delay_ = seconds_or_zero(seconds, "a sequence delay");
  return *this;
}
Sequence& Sequence::loops(int count, LoopType type) {
  loops_ = checked_loops(count);
  loop_type_ = type;
  return *this;
}
Sequence& Sequence::time_mode(TimeMode mode) {
  time_mode_ = mode;
  return *this;
}
Sequence& Sequence::on_start(std::function<void()> fn) {
  on_start_ = std::move(fn);
  return *this;
}
Sequence& Sequence::on_update(std::function<void()> fn) {
  on_update_ = std::move(fn);
  return *this;
}
Sequence& Sequence::on_complete(std::function<void()> fn) {
  on_complete_ = std::move(fn);
  return *this;
}

double Sequence::total_duration() const {
  if (loops_ < 0) return length_ > 0 ? kInf : delay_;
  return delay_ + length_ * loops_;
}

// Moves every item from timeline position x0 to x1 within one pass, which runs forwards or
// (the return leg of a yoyo) backwards. Forwards, items are visited in timeline order so that
// the later of two tweens on one value wins; backwards, in reverse order so that the earlier
// one does. A callback runs once per pass, when the span reaches it.
bool Sequence::play_span(double x0, double x1, bool forward, detail::TweenRun& run) {
  if (forward) {
    for (Item& it : items_) {
      // Items are sorted by start, so no later one can be reached either.
      if (it.at > x1) break;
      if (!it.tween) {
        // Consecutive steps share a border, as one step's x1 is the next one's x0, so `fired`
        // keeps a callback on that border from running twice.
        if (!it.fired && it.at >= x0) {
          it.fired = true;
          if (!run.call(it.call)) return false;
        }
        continue;
      }
      const double span = it.span();
      if (it.at + span < x0) continue;
      // The clamp brings a tween that a long step jumped over to its end. With a tween at 0.5 of
      // span 0.25 and a step from 0.4 to 1.0, the offset 0.5 is clamped to 0.25 and the tween
      // completes.
      if (!it.tween->seek(std::clamp(x1 - it.at, 0.0, span), run)) return false;
    }
  } else {
    for (size_t i = items_.size(); i-- > 0;) {
      Item& it = items_[i];
      if (!it.tween) {
        if (!it.fired && it.at >= x1 && it.at <= x0) {
          it.fired = true;
          if (!run.call(it.call)) return false;
        }
        continue;
      }
      const double span = it.span();
      // Continue rather than break: starts are sorted but ends aren't, so an item further down the
      // timeline may be short while an earlier, longer one still overlaps the span.
      if (it.at > x0 || it.at + span < x1) continue;
      if (!it.tween->seek(std::clamp(x1 - it.at, 0.0, span), run)) return false;
    }
  }
  return true;
}

void Sequence::rewind_items() {
  // In reverse, so that when several tweens drive one value, the earliest writes its start value
  // last and the next pass begins from there.
  for (size_t i = items_.size(); i-- > 0;) {
    items_[i].fired = false;
    if (items_[i].tween) items_[i].tween->rewind();
  }
}

// Moves the sequence to an absolute time by replaying everything between the old and new
// positions, so that no pass border or callback on the way is skipped, except under the loop cap.
// Returns false if a callback stopped the node.
bool Sequence::seek(double t, detail::TweenRun& run) {
  const double total = total_duration();
  t = std::clamp(t, 0.0, total);
  if (rendered_ && t == pos_) return true;
  const double old = pos_;
  const bool fresh = !rendered_;
  pos_ = t;
  if (t < delay_) return true;
  if (!started_) {
    started_ = true;
    if (!run.call(on_start_)) return false;
  }

  // Everything sits at position 0 and there is no length to divide by, so the items play once
  // whatever the loop count.
  if (length_ <= 0) {
    if (!play_span(0, 0, true, run)) return false;
  } else {
    const bool endless = loops_ < 0;
    // Splits time into a pass number and a place in it. The end of the last pass stays in that
    // pass: with length 1 and 3 loops, u = 3 gives loop 2 and s = 1, not loop 3 and s = 0.
    auto locate = [&](double u, double& loop, double& s) {
      loop = std::floor(u / length_);
      if (!endless && loop >= loops_) {
        loop = loops_ - 1;
        s = length_;
      } else {
        s = u - loop * length_;
      }
    };
    const bool yoyo = loop_type_ == LoopType::Yoyo;
    auto forward = [&](double loop) { return !(yoyo && odd(loop)); };
    // Turns progress within a pass into a timeline position, which on a yoyo's return leg counts
    // down from the end.
    auto x = [&](double loop, double s) { return forward(loop) ? s : length_ - s; };

    double lo = 0, so = 0, ln = 0, sn = 0;
    // A sequence that has not played yet starts at 0 even if its first step lands far beyond, so
    // items at the very beginning are not missed.
    if (!fresh) locate(std::max(0.0, old - delay_), lo, so);
    locate(t - delay_, ln, sn);
    // Leaves two or three whole passes to replay. From loop 0 to 1000 the skip is 998, and to 1001
    // also 998. Callbacks in the skipped passes don't run.
    if (ln - lo > kMaxLoopsPerStep) lo += 2 * std::floor((ln - lo - 2) / 2);
    // Finishes each pass that was left behind, then plays the last one up to the new place. For a
    // yoyo of length 1 going from 0.75 to 1.25, that is 0.75 to 1 forwards here and 1 to 0.75
    // backwards after the loop.
    while (lo < ln) {
      if (!play_span(x(lo, so), x(lo, length_), forward(lo), run)) return false;
      lo += 1;
      so = 0;
      if (yoyo) {
        // The return leg continues from where the tweens stand, so only the callbacks are
        // re-armed; rewinding would make the values jump.
        for (Item& it : items_) it.fired = false;
      } else {
        rewind_items();
      }
    }
    if (!play_span(x(lo, so), x(ln, sn), forward(ln), run)) return false;
  }
  rendered_ = true;
  if (!run.call(on_update_)) return false;
  if (t >= total && !completed_) {
    completed_ = true;
    if (!run.call(on_complete_)) return false;
  }
  return true;
}

void Sequence::end_after_current_loop() {
  if (loops_ >= 0) return;
  double done = 0;
  if (started_ && length_ > 0) done = std::floor(std::max(0.0, pos_ - delay_) / length_);
  loops_ = int(std::min(done, 1e9)) + 1;
}

// ---------------------------------------------------------------------------------------------
// TweenHandle

void TweenHandle::kill(bool complete) {
  if (!control_ || !control_->manager || !control_->node) return;
  // Taken before kill_node(), since completing may run callbacks that reassign this very handle;
  // compact() then needs nothing from it.
  Tweens* m = control_->manager;
  m->kill_node(control_->node, complete);
  m->compact();
}

void TweenHandle::pause() {
  // tick() checks the flag before each step, so a tween that pauses itself from a callback still
  // finishes the step in progress.
  if (control_ && control_->node) control_->paused = true;
}

void TweenHandle::resume() {
  if (control_) control_->paused = false;
}

bool TweenHandle::is_playing() const { return control_ && control_->node && !control_->paused; }

bool TweenHandle::is_complete() const { return control_ && control_->completed; }

bool TweenHandle::is_alive() const { return control_ && control_->node; }

// ---------------------------------------------------------------------------------------------
// Tweens

using detail::TweenNode;

Tweens::Tweens() = default;

Tweens::~Tweens() {
  // Handles may outlive the manager. Clearing both pointers makes their later calls do nothing.
  for (auto* list : {&active_, &pending_})
    for (auto& n : *list) {
      n->control->manager = nullptr;
      n->control->node = nullptr;
    }
}

Tweens& Tweens::instance() {
  static Tweens tweens;
  // The engine's core knows nothing of tweens: they hook into its frame (first of the late
  // ticks, right after the delayed calls), into object destruction and into reset.
  static const bool hooked = [] {
    Engine& e = Engine::instance();
    e.late_tick_hooks.insert(e.late_tick_hooks.begin(), [](float scaled, float real) { tweens.tick(scaled, real); });
    e.destroy_hooks.push_back([](Object* o) { tweens.kill_owner(o); });
    e.reset_hooks.push_back([] { tweens.kill_all(); });
    return true;
  }();
  (void)hooked;
  return tweens;
}

// Only queues the node; nothing is rendered and no callback runs until a tick. A node's address
// stays the same when its owning pointer moves between lists, so the control block can point at
// it.
TweenHandle Tweens::add(std::unique_ptr<TweenNode> node) {
  node->control->manager = this;
  node->control->node = node.get();
  TweenHandle h(node->control);
  pending_.push_back(std::move(node));
  return h;
}

TweenHandle Tweens::play(const void* owner, Tween tween) {
  auto node = std::make_unique<TweenNode>();
  node->owner = owner;
  node->mode = tween.time_mode_;
  node->tween = std::move(tween);
  return add(std::move(node));
}

TweenHandle Tweens::play(const void* owner, Sequence sequence) {
  auto node = std::make_unique<TweenNode>();
  node->owner = owner;
  // Read before the move below. Tweens inside the sequence are given positions rather than frame
  // times, so their own time modes have no effect.
  node->mode = sequence.time_mode_;
  node->sequence = std::move(sequence);
  return add(std::move(node));
}

// A tween without a setter, of which only the completion matters. Even with 0 seconds the function
// runs in a later tick, never inside this call.
TweenHandle Tweens::delayed_call(const void* owner, float seconds, std::function<void()> fn, TimeMode mode) {
  Tween t;
  t.duration_ = seconds_or_zero(seconds, "a delayed call");
  t.time_mode_ = mode;
  t.on_complete_ = std::move(fn);
  return play(owner, std::move(t));
}

template <class Fn>
void Tweens::guarded(TweenNode* node, Fn&& fn) {
  // While the depth is above zero compact() erases nothing, so `node` stays valid whatever the
  // callback kills. An exception ends just this tween, and the others in the tick still run.
  ++depth_;
  node->busy = true;
  try {
    fn();
  } catch (const std::exception& e) {
    log::error("anim", "a tween callback failed: {}; the tween is stopped", e.what());
    retire(node, false);
  } catch (...) {
    log::error("anim", "a tween callback failed; the tween is stopped");
    retire(node, false);
  }
  node->busy = false;
  --depth_;
}

// Marks the end without freeing. The first call decides the outcome, as later ones return early.
void Tweens::retire(TweenNode* node, bool completed) {
  if (node->dead) return;
  node->dead = true;
  node->control->node = nullptr;
  node->control->completed = completed;
}

void Tweens::step(TweenNode* node, double dt) {
  node->elapsed += dt;
  const double total = node->total();
  double t = node->elapsed;
  // With a total of 0.4, an elapsed time of 0.3999995 counts as 0.4. An endless tween has an
  // infinite total and never gets here by playing.
  if (t >= total - kEndSnap) t = total;
  const bool ends = t >= total;
  // Seen as complete from its own on_complete.
  if (ends) node->control->completed = true;
  guarded(node, [&] {
    detail::TweenRun run{node};
    node->seek(t, run);
  });
  if (node->dead) return;
  if (node->stop == TweenNode::Stop::Complete) {
    finish(node);
  } else if (ends) {
    // Overwrites the early `completed` mark with whether the seek really got as far as completing.
    retire(node, node->root_completed());
  }
}

// Order matters: `stop` must be cleared or alive() would abort the seek at its first callback, and
// an endless animation must be made finite before total() is read.
void Tweens::finish(TweenNode* node) {
  node->stop = TweenNode::Stop::None;
  node->control->completed = true;
  node->end_after_current_loop();
  const double total = node->total();
  node->elapsed = total;
  guarded(node, [&] {
    detail::TweenRun run{node};
    node->seek(total, run);
  });
  retire(node, true);
}

void Tweens::kill_node(TweenNode* node, bool complete) {
  if (node->dead || node->stop != TweenNode::Stop::None) return;
  if (!complete) {
    node->stop = TweenNode::Stop::Kill;
    retire(node, false);
  } else if (node->busy) {
    // Its own callback asked: stop the step in progress, then complete right after it.
    node->stop = TweenNode::Stop::Complete;
    node->control->completed = true;
  } else {
    finish(node);
  }
}

void Tweens::tick(float scaled_dt, float real_dt) {
  if (ticking_) {
    log::error("anim", "Tweens::tick called from inside a tween callback; ignored");
    return;
  }
  // A negative, zero or non-finite frame time counts as 0, so elapsed time never runs backwards.
  // Nodes are still stepped, which lets a new tween render its start value.
  auto usable = [](float dt) { return std::isfinite(dt) && dt > 0.f ? double(dt) : 0.0; };
  const double scaled = usable(scaled_dt), real = usable(real_dt);
  for (auto& n : pending_) active_.push_back(std::move(n));
  pending_.clear();

  ticking_ = true;
  ++depth_;
  // Tweens played from callbacks go to pending_, so this list does not change under the loop.
  const size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) {
    TweenNode* node = active_[i].get();
    if (node->dead || node->control->paused) continue;
    step(node, node->mode == TimeMode::Real ? real : scaled);
  }
  --depth_;
  ticking_ = false;
  compact();
}

void Tweens::kill_owner(const void* owner, bool complete) {
  // Tweens played without an owner are not a group to be killed together; they end by themselves,
  // through their handle or by kill_all().
  if (!owner) return;
  ++depth_;
  // Collected first because completing a tween runs callbacks, which may add to pending_ and
  // invalidate its iterators. Tweens they start survive this call, and ones they end are skipped
  // by kill_node(). The raised depth keeps the collected pointers valid.
  std::vector<TweenNode*> hit;
  for (auto* list : {&active_, &pending_})
    for (auto& n : *list)
      if (!n->dead && n->owner == owner) hit.push_back(n.get());
  for (TweenNode* n : hit) kill_node(n, complete);
  --depth_;
  compact();
}

void Tweens::kill_all(bool complete) {
  ++depth_;
  std::vector<TweenNode*> hit;
  for (auto* list : {&active_, &pending_})
    for (auto& n : *list)
      if (!n->dead) hit.push_back(n.get());
  for (TweenNode* n : hit) kill_node(n, complete);
  --depth_;
  compact();
}

void Tweens::compact() {
  // Some caller further up the stack still holds node pointers; the outermost one compacts when it
  // is done.
  if (depth_ > 0) return;
  auto dead = [](const std::unique_ptr<TweenNode>& n) { return n->dead; };
  std::erase_if(active_, dead);
  std::erase_if(pending_, dead);
}

// Dead nodes can still be in the lists during a tick, so they are left out of the count.
std::size_t Tweens::size() const {
  std::size_t k = 0;
  for (auto* list : {&active_, &pending_})
    for (auto& n : *list) k += !n->dead;
  return k;
}

std::size_t Tweens::count(const void* owner) const {
  std::size_t k = 0;
  for (auto* list : {&active_, &pending_})
    for (auto& n : *list) k += !n->dead && n->owner == owner;
  return k;
}

}  // namespace engine
