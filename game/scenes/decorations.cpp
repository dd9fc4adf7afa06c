/*
 * Moves two kinds of scenery: a cloud row whose content steps left from the per-frame update, and
 * light beams handed to the tween engine once at start. The cloud component disables its scroll
 * view but keeps using that view's content as the thing to move. Both look up their targets at
 * start and go without them if absent.
 */
#include "game/scenes/decorations.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/loop_list.hpp"
#include "engine/ui/scroll.hpp"

namespace game {

// ---------------------------------------------------------------- CloudScroll
void CloudScroll::start() {
  if (!ScrollRect) ScrollRect = obj().get_component<engine::ScrollRect>();
  if (!mLoopListView) mLoopListView = obj().get_component<engine::LoopListView>();
  if (ScrollRect) {
    // The clouds drift by themselves; the player's drags must not move them.
    ScrollRect->stop_movement();
    ScrollRect->set_enabled(false);
  }
  if (!mLoopListView) {
    engine::log::warn("game", "CloudScroll on {}: no recycling list view, no clouds", obj().path());
    return;
  }
  // The count of -1 asks for a row without end; items come from the callback, which ignores the
  // index because the clouds are all alike.
  mLoopListView->init_list_view(-1, [this](engine::LoopListView& l, int i) { return OnGetItemByIndex(l, i); });
}

engine::Object* CloudScroll::OnGetItemByIndex(engine::LoopListView& list, int) {
  return list.new_list_view_item("mcloud");
}

void CloudScroll::update() {
  TimeDelta += engine::Time::delta_time();
  // At most one step is taken per frame and the excess time is dropped. With the defaults, a frame
  // of 0.016 s exceeds 0.01 s, so the content moves 0.4 in that frame.
  if (TimeDelta <= TimeThreshold) return;
  TimeDelta = 0;
  if (ScrollRect && engine::alive(ScrollRect->content)) ScrollRect->content->rect().pos.x -= MoveDelta;
}

void CloudScroll::bind(engine::Binder<CloudScroll>& b) {
  b.ref<&CloudScroll::mLoopListView>("mLoopListView")
      .ref<&CloudScroll::ScrollRect>("ScrollRect")
      .field<&CloudScroll::MoveDelta>("MoveDelta")
      .field<&CloudScroll::TimeThreshold>("TimeThreshold");
}

// ---------------------------------------------------------------- LiteAnimation
void LiteAnimation::swing(const char* child, float far) {
  engine::Object* o = obj().find_child(child);
  if (!o) {
    engine::log::warn("game", "LiteAnimation on {}: no child {}", obj().path(), child);
    return;
  }
  auto get = [o] { return o->rect().rotation; };
  auto set = [o](float r) { o->rect().rotation = r; };
  engine::Sequence seq;
  seq.append(engine::Tween::to(get, set, far, 6.f).ease(engine::Ease::Linear))
      .append(engine::Tween::to(get, set, -20.f, 6.f).ease(engine::Ease::Linear))
      .delay(0.5f)
      .loops(-1);
  // The object owns the sequence, since both lambdas hold its raw pointer.
  engine::Tweens::instance().play(o, std::move(seq));
}

void LiteAnimation::start() {
  swing("lite1", -80.f);
  swing("lite2", 40.f);
}

}  // namespace game
