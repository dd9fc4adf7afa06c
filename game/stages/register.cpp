#include "game/stages/register.hpp"

#include "game/stages/stage1.hpp"
#include "game/stages/stage4.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stages/stage_query.hpp"

namespace game {

void register_stages_types() {
  auto& r = engine::Registry::instance();
  r.add<StageCommon>();
  r.add<Stage_query>();
  r.add<Stage1>();
  r.add<Stage4>();
}

}  // namespace game
