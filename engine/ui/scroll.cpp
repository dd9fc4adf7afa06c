/*
 * Moves a content object inside its viewport, by drag and by coasting. Both paths end in
 * set_content_position(), which clamps and raises value_changed only when the content really
 * moves. A drag also feeds a running velocity; on_end_drag() hands that to update(), which then
 * advances the content each frame until it slows down, reaches an end or a new drag begins.
 */
#include "engine/ui/scroll.hpp"

#include "engine/core/clock.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

Vec2 ScrollRect::content_position() const { return content ? content->rect().pos : Vec2{}; }

// Content larger than the view gives a negative bound: a view 300 wide with content of 900 lets x
// run from -600 to 0. Smaller content gives 0 and stays pinned.
Vec2 ScrollRect::min_position() const {
  if (!content) return {};
  Vec2 vs = view()->size(), cs = content->size();
  return {std::min(0.f, vs.x - cs.x), std::min(0.f, vs.y - cs.y)};
}

void ScrollRect::set_content_position(Vec2 p) {
  if (!content) return;
  Vec2 lo = min_position(), hi = max_position();
  p.x = std::clamp(p.x, lo.x, hi.x);
  p.y = std::clamp(p.y, lo.y, hi.y);
  if (content->rect().pos == p) return;
  content->rect().pos = p;
  value_changed.invoke(p);
}

void ScrollRect::on_begin_drag(Vec2 p) {
  if (!active_and_enabled() || !content) return;
  dragging_ = true;
  velocity = drag_velocity_ = {0, 0};
  begin_drag_event.invoke(p);
}

void ScrollRect::on_drag(Vec2, Vec2 delta) {
  if (!dragging_ || !active_and_enabled() || !content) return;
  Vec2 d{horizontal ? delta.x : 0.f, vertical ? delta.y : 0.f};
  set_content_position(content->rect().pos + d);
  // The floor of one millisecond keeps a zero frame time from dividing by zero.
  const float dt = std::max(Time::unscaled_delta_time(), 1e-3f);
  // A short running average keeps one jittery event from deciding the fling.
  drag_velocity_ = drag_velocity_ * 0.5f + (d * (1.f / dt)) * 0.5f;
}

void ScrollRect::on_end_drag(Vec2 p) {
  if (!dragging_) return;
  dragging_ = false;
  velocity = inertia ? drag_velocity_ : Vec2{0, 0};
  end_drag_event.invoke(p);
}

void ScrollRect::on_disable() {
  dragging_ = false;
  stop_movement();
}

void ScrollRect::update() {
  if (dragging_ || !content) return;
  if (std::fabs(velocity.x) < 1.f && std::fabs(velocity.y) < 1.f) {
    velocity = {0, 0};
    return;
  }
  const float dt = Time::unscaled_delta_time();
  set_content_position(content->rect().pos + velocity * dt);
  // Raising the rate to the power dt makes the slowing independent of the frame rate: two
  // half-second steps multiply to the same factor as one of a second.
  velocity = velocity * std::pow(deceleration_rate, dt);
  // Coasting into an end stops there.
  Vec2 pos = content->rect().pos, lo = min_position();
  if (pos.x <= lo.x || pos.x >= 0) velocity.x = 0;
  if (pos.y <= lo.y || pos.y >= 0) velocity.y = 0;
}

void ScrollRect::bind(Binder<ScrollRect>& b) {
  b.ref<&ScrollRect::content>("content")
      .ref<&ScrollRect::viewport>("viewport")
      .field<&ScrollRect::horizontal>("horizontal")
      .field<&ScrollRect::vertical>("vertical")
      .field<&ScrollRect::inertia>("inertia")
      .field<&ScrollRect::deceleration_rate>("deceleration_rate");
}

}  // namespace engine
