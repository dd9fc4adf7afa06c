/*
 * Handles area E's speaker, switchboard and cable sockets, and the aunt, whose answers depend on
 * the stage. The speaker needs both its lock opened and the cable plugged in, in either order, so
 * both scripts test the same two states and whichever step comes last speaks the line. The aunt's
 * CheckExec reads the selected item once and passes it to a method for stage 4, 5 or 7, which may
 * spend it through consume; stages 6 and 8 only talk. Her progress is kept on the stage script, as
 * papaEvent or as named flags.
 */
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
#include "game/stages/stage4.hpp"

namespace game {

// The test follows standard_success so that it sees the states as that call leaves them. If the
// cable is still missing nothing is said here, and enable_cable::Select speaks later.
void w_e_speaker_inputbox::_Inputbox_success() {
  standard_success();
  if (objects::state_of(queryManager, "item_longcable") == "USED" && objects::state_of(queryManager, "e_speaker_inputbox") == "OPEN")
    objects::talk(gameController, "STAGE12_スピーカーON");
}

void w_e_switchboard_inputbox::InitTask(const std::string& stat) {
  BehaviourWithInitTask(stat, OpenBoxMode::OpenType);
  // When the task is set up with the switchboard already open, the stage is sent its event again,
  // so the effect of the opened board is brought back.
  if (objects::state_of(queryManager, "e_switchboard_inputbox") == "OPEN")
    stage_event(services ? services->stage() : nullptr, stage_names::st12::EnableChochin);
}

void w_e_switchboard_inputbox::_Inputbox_success() {
  standard_success();
  objects::talk(gameController, "STAGE12_電気ON");
}

// Draws the sockets from the cable's state alone, so it serves both for set-up and for the refresh
// after Select.
void enable_cable::InitTask(const std::string&) {
  const bool e = objects::state_of(queryManager, "item_longcable") == "USED";
  for (engine::Object* s : Sockets) {
    if (!engine::alive(s)) continue;
    for (auto* img : s->get_components<engine::Image>()) {
      // A socket carries two kinds of image. Those with a source are the plugged-in look, shown by
      // alpha 1 or hidden by 0; those without one are enabled only while the cable is not in.
      if (!img->src.empty()) img->color.a = e ? 1.f : 0.f;
      else img->set_enabled(!e);
    }
    // A plugged socket takes no more taps.
    if (auto* b = s->get_component<engine::Button>()) b->interactable = !e;
  }
}

void enable_cable::Select() {
  setItemState("USED", "item_longcable");
  // Has to follow the state change, since InitTask reads it back to redraw the sockets. The
  // argument is ignored.
  InitTask("");
  if (objects::state_of(queryManager, "item_longcable") == "USED" && objects::state_of(queryManager, "e_speaker_inputbox") == "OPEN")
    objects::talk(gameController, "STAGE12_スピーカーON");
}

void enable_cable::bind(engine::Binder<enable_cable>& b) { b.ref<&enable_cable::Sockets>("Sockets"); }

// Stage 4: the ice case and the aunt of the shop.
bool e_aunt::consume(const std::string& name) {
  engine::Object* icon = GetItemBoxElement(name);
  if (icon && engine::alive(itemController)) itemController->ItemUsedWithoutDestroy(icon);
  if (queryManager) queryManager->UpdObjectData(name, "USED");
  return icon != nullptr;
}

void e_aunt::stage4(const std::string& focused) {
  Stage4* st = services ? services->stage_as<Stage4>() : nullptr;
  if (focused == "item_vefetable") {
    consume("item_vefetable");
    if (st) st->papaEvent = 3;
    objects::talk(gameController, "st04_package_02");
    return;
  }
  objects::talk(gameController, st && st->papaEvent > 2 ? "st04_aunt_02" : "st04_aunt_01");
}

// Two trades: the coin brings the eIce object into view, and item_ice_03 is exchanged for
// item_ice_04. The old item is spent before the new one is given.
void e_aunt::stage5(const std::string& focused) {
  if (focused == "item_coin") {
    consume("item_coin");
    objects::talk(gameController, "st05_use_coin");
    objects::shown(eIce, true);
  } else if (focused == "item_ice_03") {
    consume("item_ice_03");
    if (engine::alive(itemController)) itemController->ItemGet("item_ice_04", {}, false);
    objects::talk(gameController, "st05_get_cage");
  } else {
    objects::talk(gameController, "st05_icecase");
  }
}

void e_aunt::stage7(const std::string& focused) {
  StageCommon* st = services ? services->stage() : nullptr;
  const int count = stage_flag_int(st, stage_names::st7::cleanCount);
  auto take_broom = [&] {
    consume("item_broom");
    objects::talk(gameController, "st07_aunt_event_02");
  };
  if (focused == "item_broom" && count >= 4) take_broom();
  else if (stage_flag_set(st, stage_names::st7::getRamune)) objects::talk(gameController, "st07_aunt_event_03");
  else if (count != 4) objects::talk(gameController, stage_flag_set(st, stage_names::st7::getBroom) ? "st07_aunt_event_01" : "st04_aunt_02");
  else take_broom();  // the front is swept: she takes the broom back, selected or not
}

// Returns true in every stage, even those where she says nothing.
bool e_aunt::CheckExec() {
  const std::string focused = objects::focused_name(itemController);
  switch (objects::stage_no(gameController)) {
    case 4: stage4(focused); break;
    case 5: stage5(focused); break;
    case 6: objects::talk(gameController, "st04_aunt_02"); break;
    case 7: stage7(focused); break;
    case 8:
      objects::talk(gameController, stage_flag_set(services ? services->stage() : nullptr, stage_names::st8::getBox) ? "st08_aunt" : "st04_aunt_02");
      break;
    default: break;
  }
  return true;
}

void e_aunt::bind(engine::Binder<e_aunt>& b) { b.ref<&e_aunt::eIce>("eIce"); }

// Only the types with behaviour of their own have methods above; the others are registered here
// just the same.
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
  r.add<e_icecase>();
  r.add<e_aunt>();
}

}  // namespace game
