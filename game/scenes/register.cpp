#include "game/scenes/register.hpp"

#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"

namespace game {

void register_scenes_types() {
  auto& r = engine::Registry::instance();
  r.add<StageManager>("StageManager");
  r.add<FadeManager>("FadeManager");
  r.add<Fade>("Fade");
  r.add<myFade>("myFade");
}

}  // namespace game
