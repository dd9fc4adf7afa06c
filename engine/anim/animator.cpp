/*
 * Drives one clip at a time on a scene object. play finds the clip in the shared ClipLibrary and
 * shows its first pose; update then advances the time, applies the sampled values, calls the
 * events passed since the last update and, at the end, drops the clip and raises finished. Scripts
 * called from update may themselves call play or stop.
 */
#include "engine/anim/animator.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

bool Animator::play(std::string name) {
  // A failed lookup returns before any state changes, so a clip already playing carries on.
  const AnimationClip* c = ClipLibrary::instance().find(name);
  if (!c) {
    log::error("anim", "{}: no animation clip \"{}\"", object()->path(), name);
    return false;
  }
  clip_ = c;
  current_ = std::move(name);
  time_ = 0;
  // Events at time 0 are not called here but by the next update, whose range starts at 0.
  apply(*clip_, 0);
  return true;
}

void Animator::stop() { clip_ = nullptr; }

void Animator::sample(std::string name, float time) {
  if (const AnimationClip* c = ClipLibrary::instance().find(name)) apply(*c, time);
}

void Animator::start() {
  if (!autoplay.empty() && !clip_) play(autoplay);
}

void Animator::update() {
  if (!clip_) return;
  const float dt = (realtime ? Time::unscaled_delta_time() : Time::delta_time()) * speed;
  const float t0 = time_;
  time_ += dt;
  // An event's script may stop or replace clip_; c keeps the clip this update began with, and
  // finished is then skipped.
  const AnimationClip* c = clip_;
  apply(*c, time_);
  for (auto& ev : c->events_between(t0, time_)) call_all(object(), ev.method);
  if (clip_ == c && c->finished(time_)) {
    // Cleared before the handlers run, so one can start the next clip; the name is copied because
    // play overwrites current_.
    clip_ = nullptr;
    std::string name = current_;
    finished.invoke(name);
  }
}

void Animator::apply(const AnimationClip& clip, float t) {
  samples_.clear();
  clip.sample(t, samples_);
  for (auto& s : samples_) {
    Object* target = s.path.empty() ? object() : object()->find_path(s.path);
    if (!target) continue;
    auto& r = target->rect();
    auto f = [&] { return std::get_if<float>(&s.value) ? std::get<float>(s.value) : 0.f; };
    switch (s.property) {
      case AnimProperty::X: r.pos.x = f(); break;
      case AnimProperty::Y: r.pos.y = f(); break;
      case AnimProperty::Position:
        if (auto* v = std::get_if<Vec2>(&s.value)) r.pos = *v;
        break;
      case AnimProperty::Scale: r.scale = {f(), f()}; break;
      case AnimProperty::ScaleX: r.scale.x = f(); break;
      case AnimProperty::ScaleY: r.scale.y = f(); break;
      case AnimProperty::Rotation: r.rotation = f(); break;
      case AnimProperty::Alpha:
        if (auto* g = target->get_component<CanvasGroup>()) g->alpha = f();
        else if (auto* gr = target->get_component<Graphic>()) gr->color.a = f();
        break;
      case AnimProperty::Color:
        if (auto* gr = target->get_component<Graphic>())
          if (auto* c = std::get_if<Color>(&s.value)) gr->color = *c;
        break;
      case AnimProperty::Active:
        // An Active track aimed at the animator's own object is ignored.
        if (auto* b = std::get_if<bool>(&s.value); b && target != object()) target->set_active(*b);
        break;
    }
  }
}

void Animator::bind(Binder<Animator>& b) {
  b.field<&Animator::autoplay>("autoplay")
      .field<&Animator::speed>("speed")
      .field<&Animator::realtime>("realtime")
      .method<static_cast<bool (Animator::*)(std::string)>(&Animator::play)>("Play")
      .method<&Animator::stop>("Stop");
}

}  // namespace engine
