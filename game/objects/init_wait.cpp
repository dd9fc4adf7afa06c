/*
 * Polls a readiness test from a routine on a separate root object, then runs the task once and
 * removes that object.
 */
#include "game/objects/init_wait.hpp"

#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"

namespace game {

namespace {
class InitWaitRunner : public engine::Component {};

// The functions are taken by value so that the coroutine holds them across its waits.
engine::Routine wait(engine::Object* runner, engine::Component* owner, std::function<bool()> ready, std::function<void()> task) {
  for (;;) {
    // Tested before ready() in each round, since both functions may use the owner.
    if (!engine::alive(owner)) break;
    if (ready()) {
      task();
      break;
    }
    co_await engine::wait_seconds(0.1f);
  }
  // Reached on both ways out, so no runner is left behind.
  if (engine::alive(runner)) runner->destroy();
}
}  // namespace

void start_init_wait(engine::Component* owner, std::function<bool()> ready, std::function<void()> task) {
  engine::Object* runner = engine::SceneManager::instance().create_root("__InitWait");
  auto* r = runner->add_component<InitWaitRunner>();
  r->start_routine(wait(runner, owner, std::move(ready), std::move(task)), "InitWait");
}

}  // namespace game
