#include "game/stages/register.hpp"

#include "game/stages/stage1.hpp"
#include "game/stages/stage_common.hpp"

namespace game {

void register_stages_types() {
  auto& r = engine::Registry::instance();
  r.add<StageCommon>("StageCommon");
  r.add<Stage_query>("Stage_query");
  r.add<Stage1, StageCommon>("Stage1");
}

}  // namespace game
