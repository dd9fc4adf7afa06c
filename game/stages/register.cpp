#include "game/stages/register.hpp"

#include "game/stages/stage1.hpp"
#include "game/stages/stage2.hpp"
#include "game/stages/stage3.hpp"
#include "game/stages/stage4.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stages/stage_query.hpp"

namespace game {

void register_stages_types() {
  auto& r = engine::Registry::instance();
  r.add<StageCommon>();
  r.add<Stage_query>();
  r.add<Stage1>();
  // Stage 2: the diary, the scissors and the tomato
  r.add<Stage2>();
  // Stage 3: the watchword and the butterflies
  r.add<Stage3>();
  // Stage 4: father, the courier, the parcel and the bridge
  r.add<Stage4>();
}

}  // namespace game
