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
#include "game/stage/stage_services.hpp"
#include "game/stages/stage4.hpp"

namespace game {

bool d_batcase_inputbox::CheckExec() {
  if (!lock_trigger::CheckExec()) return false;
  if (engine::alive(upwinController)) upwinController->push("d_batcase_inputbox", "w_", true, "", std::string("D"));
  return true;
}

void w_d_keisandoriru_inputbox::_Inputbox_success() {
  standard_success();
  objects::talk(gameController, "STAGE8_宿題完了");
}

// Stage 4: the plank bridge over the stream.
void w_d_bridge::consume(const std::string& name) {
  if (engine::Object* icon = GetItemBoxElement(name); icon && engine::alive(itemController)) itemController->ItemUsedWithoutDestroy(icon);
  if (queryManager) queryManager->UpdObjectData(name, "USED");
}

void w_d_bridge::Check() {
  const std::string focused = objects::focused_name(itemController);
  if (!setWood && focused == "item_wood") {
    consume("item_wood");
    objects::se("put");
    objects::shown(bridgeRepair, true);
    objects::shown(dBridge, true);
    setWood = true;
    objects::talk(gameController, "st04_set_wood");
    return;
  }
  if (setWood && !setNail && focused == "item_tool") {
    consume("item_tool");
    objects::se("hammer");
    objects::shown(Nail, true);
    objects::shown(farBank, false);
    setNail = true;
    if (Stage4* st = services ? services->stage_as<Stage4>() : nullptr) st->PapaEvent05();
    return;
  }
  // Nothing that mends it: what is still missing (or that it holds now).
  objects::talk(gameController, setNail ? "st04_bridge_done" : setWood ? "st04_bridge_nail" : "st04_bridge_broken");
}

void w_d_bridge::bind(engine::Binder<w_d_bridge>& b) {
  b.ref<&w_d_bridge::bridgeRepair>("bridgeRepair")
      .ref<&w_d_bridge::dBridge>("dBridge")
      .ref<&w_d_bridge::Nail>("Nail")
      .ref<&w_d_bridge::farBank>("farBank")
      .property<&w_d_bridge::setWood>("setWood")
      .property<&w_d_bridge::setNail>("setNail")
      .method<&w_d_bridge::Check>("Check");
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
  r.add<w_d_bridge>();
}

}  // namespace game
