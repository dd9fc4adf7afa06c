/*
 * Drives the program frame by frame and handles its pause, quit and reset. Each frame advances the
 * clock first, so that everything after it reads the same time, then gathers the updatable
 * components once and walks that list twice, for start and for update. A requested quit only ends
 * the stepping loops here; quit() itself does the broadcast and runs the hooks.
 */
#include "engine/core/engine.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/injector.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/timers.hpp"

namespace engine {

Engine& Engine::instance() {
  static Engine e;
  return e;
}

namespace {
// Logs what a script hook throws and returns, so one failing component does not end the pass for
// those after it.
template <typename F>
void guarded(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::error("script", "{}.{} on {} threw: {}", c->type_name(), hook, c->object() ? c->object()->path() : "?", e.what());
  } catch (...) {
    log::error("script", "{}.{} threw an unknown exception", c->type_name(), hook);
  }
}
}  // namespace

void Engine::frame(float dt) {
  // The default argument of 0 lands here and becomes one 1/60 s step.
  if (dt <= 0) dt = Time::kFixedStep;
  Time::advance(dt);
  MainThreadQueue::instance().drain();
  if (input_hook) input_hook();

  // Start before the first update; components that appear during this pass wait a frame.
  updatables_.clear();
  SceneManager::instance().collect_updatable(updatables_);
  struct Started {};
  for (Component* c : updatables_) {
    if (!alive(c) || !c->active_and_enabled()) continue;
    if (!c->started()) {
      // Marked before the call, so a start that throws is not run again next frame.
      c->mark_started();
      guarded(c, "start", [&] { c->start(); });
    }
  }
  for (Component* c : updatables_) {
    // Checked again because a start or an earlier update may have destroyed or disabled this
    // component.
    if (!alive(c) || !c->active_and_enabled() || !c->started()) continue;
    guarded(c, "update", [&] { c->update(); });
  }
  Routines::instance().tick();
  Timers::instance().tick();
  for (auto& h : late_tick_hooks) h(Time::delta_time(), Time::unscaled_delta_time());
  SceneManager::instance().end_of_frame();
  if (draw_hook) draw_hook();
}

void Engine::run_frames(int n) {
  for (int i = 0; i < n && !quit_requested_; ++i) frame(Time::kFixedStep);
}

void Engine::advance(float seconds) {
  // The small tolerance keeps rounding in the summed steps from costing an extra frame: 0.05 s
  // gives three.
  const double until = Time::realtime() + seconds - 1e-6;
  while (Time::realtime() < until && !quit_requested_) frame(Time::kFixedStep);
}

void Engine::pause(bool paused) { SceneManager::instance().broadcast_pause(paused); }

void Engine::quit() {
  if (quit_done_) return;
  // Set before the broadcast, so a script that calls quit() from its handler returns at once.
  quit_done_ = true;
  SceneManager::instance().broadcast_quit();
  for (auto& h : quit_hooks) h();
}

void Engine::reset() {
  SceneManager::instance().unload_all();
  Routines::instance().clear();
  Timers::instance().clear();
  for (auto& h : reset_hooks) h();
  Injector::instance().clear();
  MainThreadQueue::instance().drain();
  Time::reset();
  quit_requested_ = false;
  quit_done_ = false;
}

}  // namespace engine
