/*
 * Turns pointer positions into button clicks, trigger events and drags on scene objects. A press
 * can pick two candidates through separate walks up the parents: a button and a drag handler.
 * Moving past the threshold settles it for the drag and drops the button; otherwise the release
 * may give the drag handler a tap and the button a click. Both candidates are raw pointers kept
 * between calls, so they are tested with alive() before later use. A move or release with no press
 * before it does nothing.
 */
#include "engine/ui/input.hpp"

#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"

#include <cmath>

namespace engine {

PointerInput& PointerInput::instance() {
  static PointerInput p;
  return p;
}

namespace {
// Depth-first in draw order; later hits are on top.
void collect_hits(Object* o, Vec2 p, std::vector<Object*>& hits) {
  // Each early return here leaves out the whole subtree, not just this object.
  if (!o->active_self() || o->destroyed()) return;
  if (auto* g = o->get_component<CanvasGroup>(); g && g->enabled() && !g->blocks_raycasts) return;
  if (auto* m = o->get_component<RectMask>(); m && m->enabled() && !o->contains_world_point(p)) return;
  for (auto* gr : o->get_components<Graphic>()) {
    if (gr->enabled() && gr->raycast_target && o->contains_world_point(p)) {
      hits.push_back(o);
      // One hit per object is enough, however many of its graphics are targets.
      break;
    }
  }
  for (size_t i = 0; i < o->child_count(); ++i) collect_hits(o->child(i), p, hits);
}

// On one object the trigger wins over the button. Disabled ones are passed over, but a button that
// is merely not interactable still ends the walk, so it hides handlers above it.
Component* handler_of(Object* hit, Button** button, PointerTrigger** trigger) {
  *button = nullptr;
  *trigger = nullptr;
  for (Object* o = hit; o; o = o->parent()) {
    auto* t = o->get_component<PointerTrigger>();
    if (t && t->enabled()) {
      *trigger = t;
      return t;
    }
    auto* b = o->get_component<Button>();
    if (b && b->enabled()) {
      *button = b;
      return b;
    }
  }
  return nullptr;
}

DragHandler* drag_handler_of(Object* hit) {
  for (Object* o = hit; o; o = o->parent())
    if (auto* d = o->get_component<DragHandler>(); d && d->active_and_enabled()) return d;
  return nullptr;
}
}  // namespace

std::vector<Object*> PointerInput::raycast_all(Vec2 p) const {
  std::vector<Object*> hits;
  for (auto* r : SceneManager::instance().draw_roots()) collect_hits(r, p, hits);
  // The walk lists parents before children: A with children B and C gives A, B, C, reversed here
  // to C, B, A.
  return {hits.rbegin(), hits.rend()};
}

Object* PointerInput::raycast(Vec2 p) const {
  auto all = raycast_all(p);
  return all.empty() ? nullptr : all.front();
}

void PointerInput::down(Vec2 p) {
  is_down_ = true;
  dragging_ = false;
  down_pos_ = last_pos_ = p;
  pressed_ = nullptr;
  Object* hit = raycast(p);
  drag_target_ = hit ? drag_handler_of(hit) : nullptr;
  if (!hit) return;
  Button* b;
  PointerTrigger* t;
  handler_of(hit, &b, &t);
  if (t) t->fire(p);
  if (b && b->effectively_interactable()) {
    pressed_ = b;
    b->pressed = true;
  }
}

void PointerInput::move(Vec2 p) {
  if (!is_down_) return;
  Vec2 delta = p - last_pos_;
  last_pos_ = p;
  if (!dragging_ && drag_target_ && alive(drag_target_)) {
    Vec2 d = p - down_pos_;
    if (std::hypot(d.x, d.y) >= kDragThreshold) {
      dragging_ = true;
      // A drag is not a click.
      if (alive(pressed_)) pressed_->pressed = false;
      pressed_ = nullptr;
      drag_target_->on_begin_drag(down_pos_);
      // The first delta covers the whole way from the press. Pressed at x 0 and moved to 8, then
      // 14, the handler gets 14, not 6.
      delta = d;
    }
  }
  // Tested again because on_begin_drag() may have destroyed the handler.
  if (dragging_ && alive(drag_target_)) drag_target_->on_drag(p, delta);
}

void PointerInput::up(Vec2 p) {
  if (!is_down_) return;
  // The release point counts as a move first, while is_down_ is still true, so a jump past the
  // threshold ends as a drag, not a click.
  move(p);
  is_down_ = false;
  if (dragging_) {
    dragging_ = false;
    if (alive(drag_target_)) drag_target_->on_end_drag(p);
    drag_target_ = nullptr;
    return;
  }
  DragHandler* tapped = drag_target_;
  drag_target_ = nullptr;
  if (alive(tapped)) {
    Object* over = raycast(p);
    if (over && drag_handler_of(over) == tapped) tapped->on_tap(p);
  }
  Button* b = pressed_;
  pressed_ = nullptr;
  if (!alive(b)) return;
  b->pressed = false;
  Object* hit = raycast(p);
  Button* hb;
  PointerTrigger* ht;
  if (hit) handler_of(hit, &hb, &ht);
  // hb is set only when something was hit, so hit must be tested first.
  if (hit && hb == b) b->click();
}

void PointerInput::wheel(Vec2 p, float lines) {
  Object* hit = raycast(p);
  if (DragHandler* d = hit ? drag_handler_of(hit) : nullptr) d->on_wheel(p, lines);
}

void PointerInput::tap(Vec2 p) {
  down(p);
  up(p);
}

bool PointerInput::reachable(Object* o) const {
  if (!alive(o) || !o->active_in_hierarchy()) return false;
  Object* hit = raycast(o->world_center());
  // Reached: the hit is the object or inside it, or (for a child that is no raycast target,
  // such as a button's label) the hit's pointer handler is the object's own.
  bool ok = hit && (hit == o || o->is_ancestor_of(hit));
  if (hit && !ok && hit->is_ancestor_of(o)) {
    Button *b1, *b2;
    PointerTrigger *t1, *t2;
    Component* h1 = handler_of(hit, &b1, &t1);
    ok = h1 && h1 == handler_of(o, &b2, &t2);
  }
  return ok;
}

bool PointerInput::tap_object(Object* o) {
  if (!alive(o) || !o->active_in_hierarchy()) return false;
  // Ask before tapping, since the tap may change the scene. The tap is sent even when the answer
  // is false.
  const bool ok = reachable(o);
  tap(o->world_center());
  return ok;
}

void PointerInput::queue(Kind k, Vec2 p, float lines) { queue_.push_back({k, p, lines}); }

void PointerInput::process_queue() {
  // Events queued by a handler during the loop wait for the next call.
  auto evs = std::move(queue_);
  queue_.clear();
  for (auto& e : evs) {
    switch (e.kind) {
      case Kind::Down: down(e.p); break;
      case Kind::Move: move(e.p); break;
      case Kind::Up: up(e.p); break;
      case Kind::Wheel: wheel(e.p, e.lines); break;
    }
  }
}

void PointerInput::reset() {
  queue_.clear();
  pressed_ = nullptr;
  drag_target_ = nullptr;
  dragging_ = false;
  is_down_ = false;
}

}  // namespace engine
