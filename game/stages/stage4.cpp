#include "game/stages/stage4.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "game/objects/area_a.hpp"
#include "game/objects/object_util.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

void Stage4::OnStart() {
  if (engine::alive(gameController))
    gameController->ChapterStartEvent.once({this, "GameStartEvet"}, [this] { GameStartEvet(); });
}

void Stage4::GameStartEvet() {
  if (engine::alive(gameController)) gameController->SerifShow("st04_start");
}

// Ichiro waits at the vacant lot; the bat case's place on the far bank stays empty until the
// case has been taken; the living-room window and its lock belong to other days.
std::vector<StageCommon::ItemEnableConfig> Stage4::RegisterItems() {
  return {{WinType::D, "humanC", "", true},
          {WinType::D, "obj_batcase", "", false},
          {WinType::A, "a_window", "", false},
          {WinType::A, "a_window_input_box", "", false}};
}

void Stage4::give(const std::string& item, bool openWin) {
  if (engine::alive(itemController)) itemController->ItemGet(item, {}, openWin);
}

engine::Object* Stage4::courier_parent() const {
  return engine::alive(courier) ? courier->parent() : nullptr;
}

void Stage4::PapaEvent01(engine::Object* courierObject) {
  courier = courierObject;
  if (engine::alive(gameController)) gameController->SerifShow("st04_papa_event_01");
}

void Stage4::PapaEvent02() {
  objects::shown(courier_parent(), true);
  start_routine(CourierRoutine("CourierMove", false), "CourierMove");
}

void Stage4::PapaEvent03() { start_routine(CourierRoutine("CourierReMove", true), "CourierReMove"); }

// The courier walks in (or out) while the conversation waits: its text cannot be advanced, nor
// father's close-up left, until the walk is over.
engine::Routine Stage4::CourierRoutine(const char* clip, bool leaving) {
  set_tap_area_shown(false);
  set_back_shown(false);
  if (engine::alive(courier))
    if (auto* anim = courier->get_component<engine::Animator>()) anim->play(clip);
  co_await engine::wait_seconds(2.f);
  set_back_shown(true);
  set_tap_area_shown(true);
  if (leaving) {
    objects::shown(courier_parent(), false);
    papaEvent = 1;
  }
}

void Stage4::ClearToolboxLock(w_a_toolbox* toolbox) {
  SoundManager::Instance()->playSE("open");
  if (engine::alive(toolbox)) toolbox->OpenBox();
  start_routine(ToolboxRoutine(), "ClearToolboxLock");
}

engine::Routine Stage4::ToolboxRoutine() {
  set_back_shown(false);
  co_await engine::wait_seconds(1.f);
  set_back_shown(true);
  if (engine::alive(upwinController)) upwinController->pop();
  if (engine::alive(gameController)) gameController->SerifShow("cmn_open");
}

void Stage4::PackageEvent01() {
  if (engine::alive(gameController)) gameController->SerifShow("st04_package_01");
}

void Stage4::GetVefetable() { give("item_vefetable", true); }

void Stage4::PapaEvent04(engine::Object* papaObject, engine::Object* woodObject) {
  papa02 = papaObject;
  item_wood = woodObject;
  if (engine::alive(gameController)) gameController->SerifShow("st04_papa_event_03");
}

// Father hands over the planks and goes ahead to the stream; his close-up closes with him gone.
void Stage4::GetWood() {
  objects::shown(papa02, false);
  objects::shown(item_wood, false);
  if (engine::alive(upwinController)) upwinController->popall();
  give("item_wood", true);
}

void Stage4::PapaEvent05() { start_routine(BridgeRoutine(), "PapaEvent05"); }

engine::Routine Stage4::BridgeRoutine() {
  set_back_shown(false);
  co_await engine::wait_seconds(2.f);
  set_back_shown(true);
  if (engine::alive(gameController)) gameController->SerifShow("st04_papa_event_04");
  if (engine::alive(upwinController)) upwinController->popall();
}

// The aunt's coin comes in the middle of her words: no close-up, sound or conversation of its own.
void Stage4::GetCoin() { give("item_coin", false); }

void Stage4::bind(engine::Binder<Stage4>& b) {
  b.ref<&Stage4::courier>("courier")
      .ref<&Stage4::papa02>("papa02")
      .ref<&Stage4::item_wood>("item_wood")
      .member<&Stage4::papaEvent>("papaEvent")
      .method<&Stage4::GameStartEvet>("GameStartEvet")
      .method<&Stage4::PapaEvent01>("PapaEvent01")
      .method<&Stage4::PapaEvent02>("PapaEvent02")
      .method<&Stage4::PapaEvent03>("PapaEvent03")
      .method<&Stage4::ClearToolboxLock>("ClearToolboxLock")
      .method<&Stage4::PackageEvent01>("PackageEvent01")
      .method<&Stage4::GetVefetable>("GetVefetable")
      .method<&Stage4::PapaEvent04>("PapaEvent04")
      .method<&Stage4::GetWood>("GetWood")
      .method<&Stage4::PapaEvent05>("PapaEvent05")
      .method<&Stage4::GetCoin>("GetCoin");
}

}  // namespace game
