#include "game/objects/area_d.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/objects/object_util.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

bool d_batcase_inputbox::CheckExec() {
  if (is_open()) return false;
  if (engine::alive(upwinController)) upwinController->push("d_batcase_inputbox", "w_", true, "", std::string("D"));
  return true;
}

void w_d_keisandoriru_inputbox::_Inputbox_success() {
  standard_success();
  objects::talk(gameController, "STAGE8_宿題完了");
}

void register_area_d(engine::Registry& r) {
  r.add<d_bottle>();
  r.add<d_bridge>();
  r.add<d_fence>();
  r.add<d_hole>();
  r.add<d_riverside>();
  r.add<d_tree>();
  r.add<d_woodfence>();
  r.add<d_benchbox_inputbox>();
  r.add<d_kinchaku_inputbox>();
  r.add<d_koribox_inputbox>();
  r.add<d_batcase_inputbox>();
  r.add<w_d_batcase_inputbox>();
  r.add<w_d_benchbox_inputbox>();
  r.add<w_d_kinchaku_inputbox>();
  r.add<w_d_keisandoriru_inputbox>();
  r.add<w_d_koribox_inputbox>();
}

}  // namespace game
