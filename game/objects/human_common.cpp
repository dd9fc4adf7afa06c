/*
 * Makes a tap on a person start the conversation that the subclass's line_for() picks for the
 * current stage.
 */
#include "game/objects/human_common.hpp"

#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

void human_common::start() {
  auto* b = obj().get_component<engine::Button>();
  if (!b) b = obj().add_component<engine::Button>();
  // Registered under this script and the name "Check"; the handler uses this script, so it must
  // not outlive it.
  b->on_click.add({this, "Check"}, [this] { Check(); });
}

void human_common::Check() {
  // Without a stage manager the stage counts as 0, and an empty key then keeps the person silent.
  StageManager* sm = StageManager::Find();
  const std::string key = line_for(sm ? sm->stageno : 0);
  if (!key.empty()) objects::talk(gameController, key);
}

void human_common::bind(engine::Binder<human_common>& b) {
  b.inject<&human_common::gameController>("gameController")
      .inject<&human_common::queryManager>("QueryManager", "queryManager")
      .method<&human_common::Check>("Check");
}

}  // namespace game
