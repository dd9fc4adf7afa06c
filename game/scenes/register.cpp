/*
 * Adds the scene-transition, title, stage select, opening, result-window and decoration scripts to
 * the shared registry, giving no name string here; stage scripts, which StageManager::IsBuilt
 * looks up in the same registry, are not among them.
 */
#include "game/scenes/register.hpp"

#include "game/scenes/decorations.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/opening.hpp"
#include "game/scenes/result_window.hpp"
#include "game/scenes/stage_select.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/scenes/title.hpp"

namespace game {

void register_scenes_types() {
  auto& r = engine::Registry::instance();
  r.add<StageManager>();
  r.add<FadeManager>();
  r.add<Fade>();
  r.add<myFade>();
  r.add<Title>();
  r.add<StageSelect>();
  r.add<SelectElement>();
  r.add<Opening>();
  r.add<Nextbtn>();
  r.add<Titlebtn>();
  r.add<Stagenum>();
  r.add<CloudScroll>();
  r.add<LiteAnimation>();
}

}  // namespace game
