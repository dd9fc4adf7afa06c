/*
 * Counts taps on a button and fades a panel out and in: each Toggle flips shown_ and starts Fade
 * towards the matching alpha.
 */
#include "game/app/demo.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "game/sound/sound_manager.hpp"

namespace game {

void DemoController::start() { SoundManager::Instance()->playBGM("semi_1"); }

void DemoController::Toggle() {
  SoundManager::Instance()->playSE("up");
  ++taps;
  shown_ = !shown_;
  if (counter) counter->text = "タップ <color=#e8553f>" + std::to_string(taps) + "</color> 回";
  // A fade still running would write panel->alpha against the new one. The new fade starts from
  // the alpha reached so far.
  stop_routine("Fade");
  start_routine(Fade(shown_ ? 1.f : 0.f), "Fade");
  engine::log::info("game", "DemoController/Toggle === {}", taps);
}

engine::Routine DemoController::Fade(float to) {
  if (!panel) co_return;
  const float from = panel->alpha;
  float t = 0;
  while (t < fade_seconds) {
    t += engine::Time::delta_time();
    // min keeps a long last frame from overshooting: going from 1 to 0 over 0.5 s, the alpha is
    // 0.5 after 0.25 s.
    panel->alpha = from + (to - from) * std::min(1.f, t / fade_seconds);
    co_await engine::next_frame();
  }
  panel->alpha = to;
}

void DemoController::bind(engine::Binder<DemoController>& b) {
  b.ref<&DemoController::panel>("panel")
      .ref<&DemoController::counter>("counter")
      .field<&DemoController::fade_seconds>("fade_seconds")
      .method<&DemoController::Toggle>("Toggle")
      .property<&DemoController::taps>("taps");
}


}  // namespace game
