#include "game/objects/area_e.hpp"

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
#include "game/stage/stage_services.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stages/stage_names.hpp"

namespace game {

void w_e_speaker_inputbox::_Inputbox_success() {
  standard_success();
  if (objects::state_of(queryManager, "item_longcable") == "USED" && objects::state_of(queryManager, "e_speaker_inputbox") == "OPEN")
    objects::talk(gameController, "STAGE12_スピーカーON");
}

void w_e_switchboard_inputbox::InitTask(const std::string& stat) {
  BehaviourWithInitTask(stat, OpenBoxMode::OpenType);
  if (objects::state_of(queryManager, "e_switchboard_inputbox") == "OPEN")
    stage_event(services ? services->stage() : nullptr, stage_names::st12::EnableChochin);
}

void w_e_switchboard_inputbox::_Inputbox_success() {
  standard_success();
  objects::talk(gameController, "STAGE12_電気ON");
}

void enable_cable::InitTask(const std::string&) {
  const bool e = objects::state_of(queryManager, "item_longcable") == "USED";
  for (engine::Object* s : Sockets) {
    if (!engine::alive(s)) continue;
    for (auto* img : s->get_components<engine::Image>()) {
      if (!img->src.empty()) img->color.a = e ? 1.f : 0.f;
      else img->set_enabled(!e);
    }
    if (auto* b = s->get_component<engine::Button>()) b->interactable = !e;
  }
}

void enable_cable::Select() {
  setItemState("USED", "item_longcable");
  InitTask("");
  if (objects::state_of(queryManager, "item_longcable") == "USED" && objects::state_of(queryManager, "e_speaker_inputbox") == "OPEN")
    objects::talk(gameController, "STAGE12_スピーカーON");
}

void enable_cable::bind(engine::Binder<enable_cable>& b) { b.ref<&enable_cable::Sockets>("Sockets"); }

void register_area_e(engine::Registry& r) {
  r.add<e_boys>();
  r.add<e_ice>();
  r.add<e_lostitembox_inputbox>();
  r.add<e_repairbox_inputbox>();
  r.add<e_switchboard_inputbox>();
  r.add<w_e_lostitembox_inputbox>();
  r.add<w_e_repairbox_inputbox>();
  r.add<w_e_speaker_inputbox>();
  r.add<w_e_switchboard_inputbox>();
  r.add<enable_cable>();
}

}  // namespace game
