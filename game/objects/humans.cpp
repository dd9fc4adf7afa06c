/*
 * Answers taps on three people with a line chosen by stage number. The base attaches the tap
 * handler and asks line_for() at each tap, so the line follows the current stage and item state.
 */
#include "game/objects/humans.hpp"

#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"

namespace game {

void human_common::start() {
  auto* b = obj().get_component<engine::Button>();
  if (!b) b = obj().add_component<engine::Button>();
  b->on_click.add({this, "Check"}, [this] { Check(); });
}

void human_common::Check() {
  StageManager* sm = StageManager::Find();
  // Stage 0 stands in when there is no stage manager: humanA and humanB stay silent, while humanC
  // still gives the common line.
  const std::string key = line_for(sm ? sm->stageno : 0);
  if (!key.empty()) objects::talk(gameController, key);
}

void human_common::bind(engine::Binder<human_common>& b) {
  b.inject<&human_common::gameController>("gameController")
      .inject<&human_common::queryManager>("QueryManager", "queryManager")
      .method<&human_common::Check>("Check");
}

std::string humanA::line_for(int stage) {
  switch (stage) {
    case 2: return "STAGE2_宮司";
    case 5: return "STAGE5_宮司";
    case 8: return "STAGE8_宮司";
    default: return {};
  }
}

std::string humanB::line_for(int stage) {
  switch (stage) {
    case 1: return "STAGE1_入口_神社の人_1";
    // Read at the moment of the tap, so the line changes as soon as item_wetmop is used.
    case 3: return objects::state_of(queryManager, "item_wetmop") == "USED" ? "STAGE3_掃除完了" : "STAGE3_掃除の人";
    case 6: return "STAGE6_掃除の人";
    default: return {};
  }
}

std::string humanC::line_for(int stage) {
  switch (stage) {
    case 2: return "STAGE2_子供タップ時";
    case 3: return "STAGE3_子供";
    case 4: return "STAGE4_ノベル";
    // Unlike the other two, this person has a line for every stage.
    default: return "子供共通";
  }
}

}  // namespace game
