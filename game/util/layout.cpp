/*
 * Reads the pointer for the game and places UI rectangles and loading dots. CrossTouch polls
 * `source` at most once per engine frame into the current and previous readings it shares; the
 * touch phase comes from comparing or passing on those readings, and the position getters build on
 * that phase. The components each do their work in `start`: two compute a rectangle a single time
 * and do not follow later changes, the third hands looping tweens to the engine.
 */
#include "game/util/layout.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"

#include "engine/platform/device.hpp"

namespace game {

namespace {
CrossTouch::Reading device_reading() {
  const auto p = engine::device::pointer();
  CrossTouch::Reading r;
  r.button_down = p.button_down;
  r.mouse = {p.x, p.y};
  return r;
}

struct TouchFrames {
  // The largest value matches no real frame number, so the first refresh after start or reset
  // takes a reading.
  uint64_t frame = ~uint64_t(0);
  CrossTouch::Reading now, before;
};
TouchFrames& frames() {
  static TouchFrames f;
  return f;
}
}  // namespace

std::function<CrossTouch::Reading()> CrossTouch::source = device_reading;

// With the previous reading blank, a button already held at the next refresh counts as Began.
void CrossTouch::reset() { frames() = TouchFrames{}; }

void CrossTouch::refresh() {
  auto& f = frames();
  const uint64_t frame = engine::Time::frame_count();
  if (f.frame == frame) return;
  // The previous reading stands for the frames in between in which nobody asked.
  f.before = f.now;
  f.now = source ? source() : Reading{};
  f.frame = frame;
}

TouchInfo CrossTouch::GetTouch() {
  refresh();
  auto& f = frames();
  if (f.now.desktop) {
    if (f.now.button_down && !f.before.button_down) return TouchInfo::Began;
    if (f.now.button_down) return TouchInfo::Moved;
    // Ended lasts one frame: the next refresh finds the button up in both readings and gives None.
    if (f.before.button_down) return TouchInfo::Ended;
    return TouchInfo::None;
  }
  if (f.now.touch_count <= 0) return TouchInfo::None;
  return f.now.first_phase;
}

Vector3 CrossTouch::GetTouchPosition() {
  const TouchInfo t = GetTouch();
  auto& f = frames();
  if (f.now.desktop) {
    if (t == TouchInfo::None) return {};
    return {f.now.mouse.x, f.now.mouse.y, 0};
  }
  if (f.now.touch_count > 0) {
    // Only x and y come from the touch; z keeps whatever was last stored in TouchPosition.
    TouchPosition = {f.now.first_position.x, f.now.first_position.y, TouchPosition.z};
    return TouchPosition;
  }
  return {};
}

Vector3 CrossTouch::GetTouchWorldPosition(const std::function<engine::Vec2(engine::Vec2)>& camera) {
  Vector3 p = GetTouchPosition();
  if (!camera) return p;
  engine::Vec2 w = camera({p.x, p.y});
  return {w.x, w.y, p.z};
}

std::function<engine::Rect()> SafeAreaRect::safe_area = [] {
  return engine::Rect{0, 0, engine::kCanvasWidth, engine::kCanvasHeight};
};
std::function<engine::Vec2()> SafeAreaRect::screen_size = [] {
  return engine::Vec2{engine::kCanvasWidth, engine::kCanvasHeight};
};

void SafeAreaRect::start() {
  const engine::Rect a = safe_area ? safe_area() : engine::Rect{};
  const engine::Vec2 s = screen_size ? screen_size() : engine::Vec2{};
  if (s.x <= 0 || s.y <= 0) return;
  auto& r = obj().rect();
  r.pos = {0, 0};
  r.size = {0, 0};
  // Anchors are fractions of the screen: an area starting at y 100 and 1800 high on a 2000 high
  // screen gives 0.05 to 0.95.
  r.anchor_min = {a.x / s.x, a.y / s.y};
  r.anchor_max = {(a.x + a.w) / s.x, (a.y + a.h) / s.y};
}

void HintBtnFit::start() {
  if (!engine::alive(target)) return;
  const engine::Rect lr = target->local_rect();
  const engine::Vec2 corner = target->world_transform().apply({lr.x, lr.y});
  auto& r = obj().rect();
  // Equal anchors stop the parent's size from stretching the rectangle, so `size` alone decides
  // its extent.
  r.anchor_max = r.anchor_min;
  r.pivot = {0, 0};
  r.size = {lr.w, lr.h};
  obj().set_world_position(corner);
}

void HintBtnFit::bind(engine::Binder<HintBtnFit>& b) { b.ref<&HintBtnFit::target>("target"); }

void LoadingAnimPlayer::start() {
  const int n = int(circles.size());
  for (int i = 0; i < n; ++i) {
    engine::Image* dot = circles[size_t(i)];
    if (!engine::alive(dot)) continue;
    engine::Object* o = dot->object();
    // Three dots land at -50, 0 and 50; a dead dot is skipped but its slot stays free.
    o->rect().pos = {float((i - n / 2) * 50), 0};
    auto get_y = [o] { return o->rect().pos.y; };
    auto set_y = [o](float y) { o->rect().pos.y = y; };
    // Canvas y grows downwards: a bounce goes to -30.
    // The end pause makes every dot's loop equally long, so the stagger holds for ever.
    engine::Sequence seq;
    // With three dots the middle one waits 0.167 s before and after its 0.5 s bounce, 0.833 s in
    // all, like the others.
    seq.append_interval(float(i) / float(n) * 0.5f)
        .append(engine::Tween::to(get_y, set_y, -30.f, 0.25f))
        .append(engine::Tween::to(get_y, set_y, 0.f, 0.25f))
        .append_interval(float(n - 1 - i) / float(n) * 0.5f)
        .loops(-1, engine::LoopType::Restart);
    engine::Tweens::instance().play(o, std::move(seq));
  }
}

void LoadingAnimPlayer::bind(engine::Binder<LoadingAnimPlayer>& b) {
  b.ref<&LoadingAnimPlayer::circles>("circles").field<&LoadingAnimPlayer::DURATION>("DURATION");
}

}  // namespace game
