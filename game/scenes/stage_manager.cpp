#include "game/scenes/stage_manager.hpp"

#include "engine/core/scene.hpp"

namespace game {

StageManager* StageManager::Find() {
  if (engine::Singleton<StageManager>::HasInstance()) return Instance();
  return engine::SceneManager::instance().find_component<StageManager>(false);
}

void StageManager::awake() { engine::Singleton<StageManager>::claim(this); }

void StageManager::on_destroy() {
  // Forget the instance with its object, so that no later look-up meets a stale pointer.
  if (engine::Singleton<StageManager>::HasInstance() && engine::Singleton<StageManager>::Instance() == this)
    engine::Singleton<StageManager>::reset();
}

void StageManager::bind(engine::Binder<StageManager>& b) {
  b.member<&StageManager::stageno>("stageno");
}

}  // namespace game
