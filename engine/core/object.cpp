/*
 * Runs the scene tree: ownership, activity, component hooks and placement. Changes made through
 * set_active(), set_parent(), attach() and set_enabled() lead to awake, on_enable or on_disable
 * calls, and flags on each component record which of them it has already had. Destruction takes
 * two steps: destroy() marks and queues an object, and run_destroy() disables it, calls on_destroy
 * and removes it from the live sets that alive() consults. Placement is worked out on request by
 * walking up the parents, so a moved parent needs no update of its children.
 */
#include "engine/core/object.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/injector.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/timers.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace engine {
namespace {
std::unordered_set<const Object*>& live_objects() {
  static std::unordered_set<const Object*> s;
  return s;
}
std::unordered_set<const Component*>& live_components() {
  static std::unordered_set<const Component*> s;
  return s;
}
// Logs and drops an exception from a script hook, so that the hooks of the remaining components
// and children still run.
template <typename F>
void safe_hook(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::error("script", "{}.{} on {} threw: {}", c->type_name(), hook, c->object() ? c->object()->path() : "?", e.what());
  } catch (...) {
    log::error("script", "{}.{} threw an unknown exception", c->type_name(), hook);
  }
}
// type_name() returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoName;
}  // namespace

// The set lookup comes before destroyed(), so a pointer to a freed object is not dereferenced. An
// object stops being alive as soon as destroy() is called, before its on_destroy hooks run.
bool alive(const Object* o) { return o && live_objects().count(o) && !o->destroyed(); }
bool alive(const Component* c) { return c && live_components().count(c); }

// ---------------------------------------------------------------- Affine
Affine Affine::inverse() const {
  float det = a * d - b * c;
  // A matrix that cannot be inverted, such as one with a zero scale, yields the identity.
  if (std::fabs(det) < 1e-12f) return {};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The new translation is the old one passed through the inverted 2x2 part and negated. With
  // scale 2 and tx 10, ia is 0.5 and the new tx is -5, so 30 maps back to 10.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}
Affine Affine::rotate_deg(float deg) {
  // With y pointing down, a positive angle turns clockwise: 90 degrees takes (1, 0) to (0, 1),
  // which is below the origin.
  float r = deg * float(M_PI) / 180.f;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

// ---------------------------------------------------------------- Component
Component::Component() {
  static uint64_t next = 1;
  serial_ = next++;
}

Component::~Component() { live_components().erase(this); }

const std::string& Component::type_name() const { return type_ ? type_->name : kNoName; }

bool Component::active_and_enabled() const {
  return enabled_ && !destroyed_ && object_ && object_->active_in_hierarchy();
}

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive object, or one still being built, only the flag changes; run_awake_and_enable()
  // reads it later.
  if (!object_ || !object_->active_in_hierarchy() || object_->awake_suspended()) return;
  if (on && !live_enabled_) {
    // A component that was disabled when its object woke has not had awake() yet, so it gets it
    // here, before its first on_enable().
    if (!awoken_) {
      awoken_ = true;
      safe_hook(this, "awake", [&] { awake(); });
    }
    live_enabled_ = true;
    safe_hook(this, "on_enable", [&] { on_enable(); });
  } else if (!on && live_enabled_) {
    live_enabled_ = false;
    safe_hook(this, "on_disable", [&] { on_disable(); });
  }
}

RoutineHandle Component::start_routine(Routine r, std::string name) {
  // Routines are also accepted while awake is suspended, although the object may not be active
  // yet. Otherwise the caller gets an empty handle.
  if (!active_and_enabled() && !(object_ && object_->awake_suspended())) {
    log::warn("script", "{}: routine {} not started: the object {} is inactive", type_name(), name,
              object_ ? object_->path() : "?");
    return {};
  }
  return Routines::instance().start(this, std::move(name), std::move(r));
}
void Component::stop_routine(std::string_view name) { Routines::instance().stop(this, name); }
void Component::stop_all_routines() { Routines::instance().stop_all(this); }
bool Component::routine_running(std::string_view name) const {
  return Routines::instance().running(const_cast<Component*>(this), name);
}

void Component::invoke(std::string name, float seconds, bool realtime) {
  Timers::instance().after(object_, seconds, realtime, [this, name] {
    // The timer holds a bare pointer, so the component is looked up again when the time comes.
    if (alive(this)) call(this, name);
  }, this, name);
}
void Component::cancel_invoke(std::string_view name) { Timers::instance().cancel(this, name); }

// ---------------------------------------------------------------- Object
Object::Object(std::string name) : name_(std::move(name)) { live_objects().insert(this); }

Object::~Object() {
  live_objects().erase(this);
  // Done before the members are destroyed, so no component of this object counts as alive while
  // its siblings are being freed.
  for (auto& c : components_) live_components().erase(c.get());
}

Object* Object::add_child(std::string name) {
  auto o = std::make_unique<Object>(std::move(name));
  o->parent_ = this;
  o->scene_id = scene_id;
  // Inherited so that components added to the child during scene building wait for their awake
  // like those of the parent.
  o->suspend_awake_ = suspend_awake_;
  children_.push_back(std::move(o));
  return children_.back().get();
}

// Passes ownership to the caller: dropping the result frees the whole subtree. Roots are owned by
// the scene manager, so they are taken from there. Null means the object was not in its parent's
// list.
std::unique_ptr<Object> Object::detach_from_parent() {
  if (!parent_) return SceneManager::instance().take_root(this);
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
  if (it == sib.end()) return nullptr;
  auto self = std::move(*it);
  sib.erase(it);
  parent_ = nullptr;
  return self;
}

void Object::set_parent(Object* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  // Such a move would make the object own itself through its descendants, and every walk up the
  // parents would loop forever.
  if (new_parent == this || (new_parent && is_ancestor_of(new_parent))) {
    log::error("scene", "cannot move {} under its own descendant {}", path(), new_parent->path());
    return;
  }
  // Activity, position and rotation all depend on the old parents, so they are read before
  // detaching.
  const bool was_active = active_in_hierarchy();
  const Vec2 world = world_position();
  float world_rot = 0;
  for (const Object* o = this; o; o = o->parent_) world_rot += o->rect_.rotation;
  auto self = detach_from_parent();
  if (!self) return;
  if (new_parent) {
    parent_ = new_parent;
    scene_id = new_parent->scene_id;
    new_parent->children_.push_back(std::move(self));
  } else {
    SceneManager::instance().add_root(std::move(self), scene_id);
  }
  if (keep_world) {
    float parent_rot = 0;
    for (const Object* o = parent_; o; o = o->parent_) parent_rot += o->rect_.rotation;
    // With a world rotation of 30 degrees and new parents adding up to 20, the local rotation
    // becomes 10. The fields for scale and size are left alone.
    rect_.rotation = world_rot - parent_rot;
    set_world_position(world);
  }
  const bool now_active = active_in_hierarchy();
  // Hooks run only when the effective state changed; a move between two active parents calls none.
  if (was_active && !now_active) run_disable();
  if (!was_active && now_active) run_awake_and_enable();
}

int Object::sibling_index() const {
  const auto& sib = parent_ ? parent_->children_ : SceneManager::instance().roots(scene_id);
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return int(i);
  return -1;
}

void Object::set_sibling_index(int index) {
  auto& sib = parent_ ? parent_->children_ : SceneManager::instance().roots_mut(scene_id);
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
  if (it == sib.end()) return;
  auto self = std::move(*it);
  sib.erase(it);
  // The index counts positions after removal: of four siblings three remain, so 3 means last, and
  // -1 or 4 also become 3.
  if (index < 0 || size_t(index) > sib.size()) index = int(sib.size());
  sib.insert(sib.begin() + index, std::move(self));
}

Object* Object::find_child(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name && !c->destroyed()) return c.get();
  return nullptr;
}

Object* Object::find_path(std::string_view path) const {
  const Object* cur = this;
  // An empty path returns this object. Empty and "." parts stay in place, so "A//B" equals "A/B";
  // a missing child or ".." above a root ends the walk with null.
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") cur = cur->parent_;
    else if (!part.empty() && part != ".") cur = cur->find_child(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

Object* Object::find_descendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->destroyed()) continue;
    if (c->name_ == name) return c.get();
    if (auto* d = c->find_descendant(name)) return d;
  }
  return nullptr;
}

std::string Object::path() const {
  std::string p;
  for (const Object* o = this; o; o = o->parent_) p = "/" + o->name_ + p;
  return p;
}

Object* Object::root() const {
  const Object* o = this;
  while (o->parent_) o = o->parent_;
  return const_cast<Object*>(o);
}

bool Object::is_ancestor_of(const Object* o) const {
  // Starts at the parent, so an object is not its own ancestor.
  for (o = o ? o->parent_ : nullptr; o; o = o->parent_)
    if (o == this) return true;
  return false;
}

bool Object::active_in_hierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_ || o->destroyed_) return false;
  return true;
}

void Object::set_active(bool on) {
  if (active_ == on) return;
  const bool parent_active = !parent_ || parent_->active_in_hierarchy();
  if (!on) {
    // Runs before the flag is cleared, so on_disable hooks still see the object as active.
    // Activation goes the other way round, because run_awake_and_enable() returns at once on an
    // inactive object.
    if (parent_active) run_disable();
    active_ = false;
  } else {
    active_ = true;
    if (parent_active) run_awake_and_enable();
  }
}

void Object::run_awake_and_enable() {
  if (suspend_awake_ || !active_in_hierarchy()) return;
  // awake for every component first, then on_enable, like a freshly loaded object.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_ || c->awoken_ || !c->enabled_) continue;
    c->awoken_ = true;
    safe_hook(c, "awake", [&] { c->awake(); });
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // The state is checked again for each component, since an earlier hook may have disabled it or
    // deactivated the object.
    if (c->destroyed_ || !c->enabled_ || c->live_enabled_ || !active_in_hierarchy()) continue;
    c->live_enabled_ = true;
    safe_hook(c, "on_enable", [&] { c->on_enable(); });
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    Object* ch = children_[i].get();
    if (ch->active_ && !ch->destroyed_) ch->run_awake_and_enable();
  }
}

void Object::run_disable() {
  // Children are disabled before their parent, the reverse of the order in which they were woken.
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->active_) children_[i]->run_disable();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // Routines end when their object leaves the hierarchy's active part.
    Routines::instance().stop_all(c);
    // Only a component that had on_enable gets on_disable, so repeated calls are harmless.
    if (!c->live_enabled_) continue;
    c->live_enabled_ = false;
    safe_hook(c, "on_disable", [&] { c->on_disable(); });
  }
}

void Object::run_destroy() {
  if (destroyed_) return;
  // Must come before destroyed_ is set, which makes the whole subtree inactive. This one call
  // disables the children too, so their own run_destroy() skips the step.
  if (active_in_hierarchy()) run_disable();
  destroyed_ = true;
  for (auto& ch : children_) ch->run_destroy();
  for (auto& c : components_) {
    Component* comp = c.get();
    Routines::instance().stop_all(comp);
    Timers::instance().cancel(comp, {});
    // A component that never woke gets no on_destroy. The live set drops it only afterwards, so
    // alive() still holds for it inside its own hook.
    if (comp->awoken_) safe_hook(comp, "on_destroy", [&] { comp->on_destroy(); });
    comp->destroyed_ = true;
    live_components().erase(comp);
  }
  Timers::instance().cancel_owner(this);
  for (auto& h : Engine::instance().destroy_hooks) h(this);  // e.g. tweens die with their object
  live_objects().erase(this);
}

void Object::collect_updatable(std::vector<Component*>& out) {
  if (!active_ || destroyed_) return;
  // live_enabled_ keeps out components whose on_enable has not run yet. Ancestors are not checked
  // here; the recursion simply never enters an inactive object.
  for (auto& c : components_)
    if (c->enabled_ && !c->destroyed_ && c->live_enabled_) out.push_back(c.get());
  for (auto& ch : children_) ch->collect_updatable(out);
}

void Object::destroy() {
  // The pending flag makes a second call do nothing, so the object is queued once.
  if (destroy_pending_ || destroyed_) return;
  destroy_pending_ = true;
  SceneManager::instance().queue_destroy(this);
}

void Object::dont_destroy_on_load() {
  if (parent_) {
    log::warn("scene", "{}: only root objects survive scene loads; moving it to the root", path());
    set_parent(nullptr, true);
  }
  SceneManager::instance().make_persistent(this);
}

bool Object::persistent() const { return root()->scene_id == 1; }

void Object::broadcast_pause(bool paused) {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // Inactive objects are notified as well; having had awake() is what counts.
    if (c->awoken_ && !c->destroyed_) safe_hook(c, "on_application_pause", [&] { c->on_application_pause(paused); });
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->broadcast_pause(paused);
}
void Object::broadcast_quit() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->awoken_ && !c->destroyed_) safe_hook(c, "on_application_quit", [&] { c->on_application_quit(); });
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->broadcast_quit();
}

Component* Object::attach(std::unique_ptr<Component> c, std::type_index type) {
  Component* raw = c.get();
  raw->object_ = this;
  if (!raw->type_) raw->type_ = Registry::instance().find(type);
  live_components().insert(raw);
  components_.push_back(std::move(c));
  if (!suspend_awake_) {
    // Comes before awake(), so that hook can already use what was injected.
    Injector::instance().inject(raw);  // scripts added at run time are injected too
    if (active_in_hierarchy() && raw->enabled_) {
      raw->awoken_ = true;
      safe_hook(raw, "awake", [&] { raw->awake(); });
      // awake() may have disabled or destroyed the component or deactivated its object, so
      // everything is checked again before on_enable.
      if (alive(raw) && raw->enabled_ && !raw->live_enabled_ && active_in_hierarchy()) {
        raw->live_enabled_ = true;
        safe_hook(raw, "on_enable", [&] { raw->on_enable(); });
      }
    }
  }
  return raw;
}

Component* Object::get_component_by_name(std::string_view type_name) const {
  for (auto& c : components_)
    if (!c->destroyed_ && c->type_ && c->type_->is_a(type_name)) return c.get();
  return nullptr;
}

void Object::destroy_component(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
  // Membership is tested first, so a null or foreign pointer is not dereferenced. The component
  // stays in components_, only flagged, which keeps indices and pointers valid for loops that are
  // running.
  if (it == components_.end() || c->destroyed_) return;
  if (c->live_enabled_) {
    c->live_enabled_ = false;
    safe_hook(c, "on_disable", [&] { c->on_disable(); });
  }
  Routines::instance().stop_all(c);
  Timers::instance().cancel(c, {});
  if (c->awoken_) safe_hook(c, "on_destroy", [&] { c->on_destroy(); });
  c->destroyed_ = true;
  live_components().erase(c);
}

// ---------------------------------------------------------------- placement
Vec2 Object::size() const {
  // Roots measure against the canvas. Anchors 0 and 1 under a 640 wide parent with size.x -40 give
  // 600; equal anchors leave just size.
  Vec2 ps = parent_ ? parent_->size() : Vec2{kCanvasWidth, kCanvasHeight};
  return {(rect_.anchor_max.x - rect_.anchor_min.x) * ps.x + rect_.size.x,
          (rect_.anchor_max.y - rect_.anchor_min.y) * ps.y + rect_.size.y};
}

Rect Object::local_rect() const {
  Vec2 s = size();
  return {-rect_.pivot.x * s.x, -rect_.pivot.y * s.y, s.x, s.y};
}

Affine Object::local_transform(Vec2 ps, Vec2 pmin) const {
  Vec2 s = size();
  // pmin is the parent's top-left corner in its own frame. For a 200 wide parent with pivot 0.5 it
  // is -100, so an anchor of 0.5 lands on 0, the centre.
  Vec2 amin{pmin.x + rect_.anchor_min.x * ps.x, pmin.y + rect_.anchor_min.y * ps.y};
  Vec2 amax{pmin.x + rect_.anchor_max.x * ps.x, pmin.y + rect_.anchor_max.y * ps.y};
  // Reference point: where the pivot sits inside the anchors' span (the span grown by size).
  Vec2 ref{amin.x + (amax.x - amin.x) * rect_.pivot.x, amin.y + (amax.y - amin.y) * rect_.pivot.y};
  (void)s;
  Vec2 p = ref + rect_.pos;
  // The rightmost factor applies first: scale, then rotation, both about the pivot, then the move.
  // The object's own scale therefore does not affect pos.
  return Affine::translate(p) * Affine::rotate_deg(rect_.rotation) * Affine::scale(rect_.scale);
}

Affine Object::world_transform() const {
  if (!parent_) return local_transform({kCanvasWidth, kCanvasHeight}, {0, 0});
  Rect pr = parent_->local_rect();
  return parent_->world_transform() * local_transform({pr.w, pr.h}, {pr.x, pr.y});
}

Rect Object::world_rect() const {
  Affine m = world_transform();
  Rect r = local_rect();
  // Once rotated, any corner can be the outermost one, so all four are compared.
  Vec2 pts[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x, r.y + r.h}), m.apply({r.x + r.w, r.y + r.h})};
  float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (auto& p : pts) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 Object::world_center() const {
  Rect r = local_rect();
  return world_transform().apply({r.x + r.w / 2, r.y + r.h / 2});
}

Vec2 Object::world_position() const { return world_transform().apply({0, 0}); }

void Object::set_world_position(Vec2 p) {
  Vec2 cur = world_position();
  Affine parent_m = parent_ ? parent_->world_transform() : Affine{};
  Affine inv = parent_m.inverse();
  // pos is measured in the parent's frame, so both points are converted before subtracting. Under
  // a parent scaled by 2, a move of 40 on the canvas adds 20 to pos.
  Vec2 a = inv.apply(cur), b = inv.apply(p);
  rect_.pos = rect_.pos + (b - a);
}

bool Object::contains_world_point(Vec2 p) const {
  // Testing in the local frame follows the rotated shape exactly, where world_rect() would also
  // accept the corners of its bounding box.
  Vec2 l = world_transform().inverse().apply(p);
  return local_rect().contains(l);
}

}  // namespace engine
