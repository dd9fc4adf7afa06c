/*
 * Adds the title, stage select, opening, result-window and decoration scripts to the shared
 * registry, each under a name string spelled like its class; StageManager and the fade scripts are
 * not added here.
 */
#include "game/scenes/register_title.hpp"

#include "game/scenes/decorations.hpp"
#include "game/scenes/opening.hpp"
#include "game/scenes/result_window.hpp"
#include "game/scenes/stage_select.hpp"
#include "game/scenes/title.hpp"

namespace game {

void register_title_types() {
  auto& r = engine::Registry::instance();
  r.add<Title>("Title");
  r.add<StageSelect>("StageSelect");
  r.add<SelectElement>("SelectElement");
  r.add<Opening>("Opening");
  r.add<Nextbtn>("Nextbtn");
  r.add<Titlebtn>("Titlebtn");
  r.add<Stagenum>("Stagenum");
  r.add<CloudScroll>("CloudScroll");
  r.add<LiteAnimation>("LiteAnimation");
}

}  // namespace game
