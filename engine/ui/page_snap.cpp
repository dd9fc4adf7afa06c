/*
 * Makes a scroll view come to rest on whole pages, one per child of its content. The pages lie
 * side by side at view width, so a page is shown by setting the content's x to minus its offset.
 * The end of a drag picks a page, snap_to() records it as current_ and target_x_, and update()
 * eases the content there. on_release fires when the page is chosen, on_settled once the easing
 * arrives; layout() and go_to() jump without easing.
 */
#include "engine/ui/page_snap.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/scroll.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

// The other methods come through here, so the first to run finds the ScrollRect and hooks its drag
// events; subscribed_ prevents hooking twice.
ScrollRect* PageSnap::scroll() {
  if (!alive(scroll_)) scroll_ = object() ? object()->get_component<ScrollRect>() : nullptr;
  if (scroll_ && !subscribed_) {
    subscribed_ = true;
    scroll_->begin_drag_event.add({this, "PageSnap"}, [this](Vec2 p) { on_begin_drag(p); });
    scroll_->end_drag_event.add({this, "PageSnap"}, [this](Vec2 p) { on_end_drag(p); });
  }
  return scroll_;
}

void PageSnap::awake() {
  // Only the lower bound is applied here; layout() clamps to the last page once it has counted
  // them.
  current_ = std::max(0, start_page);
  if (!scroll()) log::warn("ui", "{}: PageSnap needs a ScrollRect on the same object", object()->path());
  layout();
}

void PageSnap::on_destroy() {
  // The drag handlers capture this, so they must not outlive it on the ScrollRect.
  if (alive(scroll_)) {
    scroll_->begin_drag_event.remove({this, "PageSnap"});
    scroll_->end_drag_event.remove({this, "PageSnap"});
  }
}

int PageSnap::page_count() const {
  auto* s = const_cast<PageSnap*>(this)->scroll();
  return s && s->content ? int(s->content->child_count()) : 0;
}

float PageSnap::page_width() const {
  auto* s = const_cast<PageSnap*>(this)->scroll();
  return s ? s->view()->size().x : 0.f;
}

float PageSnap::page_x(int page) const { return -float(page) * page_width(); }

void PageSnap::arrange() {
  ScrollRect* s = scroll();
  if (!s || !s->content) return;
  Object* content = s->content;
  const Vec2 view = s->view()->size();
  const int n = int(content->child_count());
  auto& cr = content->rect();
  cr.anchor_min = cr.anchor_max = {0, 0};
  cr.pivot = {0, 0};
  // With a view 300 wide, three pages make the content 900 wide, with pages at 0, 300 and 600.
  // Without pages it stays one view wide.
  cr.size = {view.x * float(std::max(1, n)), view.y};
  for (int i = 0; i < n; ++i) {
    auto& r = content->child(size_t(i))->rect();
    r.anchor_min = r.anchor_max = {0, 0};
    r.pivot = {0, 0};
    r.pos = {float(i) * view.x, 0};
    r.size = view;
    r.scale = {1, 1};
    r.rotation = 0;
  }
}

void PageSnap::layout() {
  arrange();
  ScrollRect* s = scroll();
  if (!s || !s->content) return;
  auto& cr = s->content->rect();
  const int n = int(s->content->child_count());
  current_ = n == 0 ? 0 : std::clamp(current_, 0, n - 1);
  moving_ = false;
  s->stop_movement();
  cr.pos = {page_x(current_), 0};
}

void PageSnap::reload() { layout(); }

void PageSnap::snap_to(int page) {
  arrange();
  const int n = page_count();
  if (n == 0) {
    current_ = 0;
    on_release.invoke(0);
    return;
  }
  // The remainder keeps its sign in C++, hence the second step: with 5 pages, -1 gives (-1 + 5) %
  // 5 = 4, and 5 gives 0.
  if (wrap_around) page = ((page % n) + n) % n;
  else page = std::clamp(page, 0, n - 1);
  current_ = page;
  target_x_ = page_x(page);
  moving_ = true;
  if (auto* s = scroll()) s->stop_movement();
  on_release.invoke(page);
}

void PageSnap::next() { snap_to(current_ + 1); }
void PageSnap::previous() { snap_to(current_ - 1); }

void PageSnap::go_to(int page) {
  arrange();
  const int n = page_count();
  // Clamped even when wrap_around is set, unlike snap_to().
  current_ = n == 0 ? 0 : std::clamp(page, 0, n - 1);
  moving_ = false;
  if (auto* s = scroll(); s && s->content) {
    s->stop_movement();
    s->set_content_position({page_x(current_), s->content->rect().pos.y});
  }
  on_release.invoke(current_);
}

void PageSnap::on_begin_drag(Vec2) {
  moving_ = false;
  if (auto* s = scroll(); s && s->content) drag_start_x_ = s->content->rect().pos.x;
}

void PageSnap::on_end_drag(Vec2) {
  ScrollRect* s = scroll();
  if (!s || !s->content) return;
  const float w = page_width();
  if (w <= 0) return;
  const float x = s->content->rect().pos.x;
  const float moved = x - drag_start_x_;  // negative: dragged towards the next page
  // Counted from where the drag began, not from current_, since the drag may have caught the
  // content mid-way.
  const int from = int(std::lround(-drag_start_x_ / w));
  int target = int(std::lround(-x / w));
  // With width 300, swipe_fraction 0.1 and a drag from -300 to -360, rounding alone would stay on
  // page 1; 60 exceeds 30, so page 2 is chosen. A fling's direction overrides the distance moved.
  if (std::fabs(moved) > swipe_fraction * w || std::fabs(s->velocity.x) > fling_speed) {
    const float dir = std::fabs(s->velocity.x) > fling_speed ? s->velocity.x : moved;
    target = dir < 0 ? from + 1 : from - 1;
  }
  s->stop_movement();
  snap_to(target);
}

void PageSnap::update() {
  if (!moving_) return;
  ScrollRect* s = scroll();
  if (!s || !s->content) {
    moving_ = false;
    return;
  }
  auto& pos = s->content->rect().pos;
  // Capped at 1 so that a long frame lands on the target instead of overshooting.
  const float k = std::min(1.f, Time::unscaled_delta_time() * snap_speed);
  float x = pos.x + (target_x_ - pos.x) * k;
  // Easing only creeps closer, so the last half unit is closed exactly; the equality test below
  // relies on it.
  if (std::fabs(target_x_ - x) < 0.5f) x = target_x_;
  s->set_content_position({x, pos.y});
  if (x == target_x_) {
    // Cleared before the event, so a listener can start another snap.
    moving_ = false;
    on_settled.invoke(current_);
  }
}

void PageSnap::bind(Binder<PageSnap>& b) {
  b.field<&PageSnap::wrap_around>("wrap_around")
      .field<&PageSnap::snap_speed>("snap_speed")
      .field<&PageSnap::swipe_fraction>("swipe_fraction")
      .field<&PageSnap::fling_speed>("fling_speed")
      .field<&PageSnap::start_page>("start_page");
}

}  // namespace engine
