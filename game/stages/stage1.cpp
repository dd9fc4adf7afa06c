#include "game/stages/stage1.hpp"

#include "engine/core/log.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

void Stage1::OnStart() {
  if (engine::alive(gameController))
    gameController->ChapterStartEvent.once({this, "GameStartEvet"}, [this] { GameStartEvet(); });
}

void Stage1::GameStartEvet() {
  if (engine::alive(gameController)) gameController->SerifShow("st01_start");
}

// In stage 1 the way to the garden only talks, the shrine's caretaker passes by the garden, and
// the window and its lock of later stages stay out of the picture.
std::vector<StageCommon::ItemEnableConfig> Stage1::RegisterItems() {
  return {{WinType::A, "st01_next", "", true},
          {WinType::A, "humanB", "", true},
          {WinType::A, "a_window", "", false},
          {WinType::A, "a_window_input_box", "", false}};
}

void Stage1::CheckLunchEvent() { start_routine(CheckLunchRoutine(), "CheckLunchEvent"); }

engine::Routine Stage1::CheckLunchRoutine() {
  set_back_shown(false);
  co_await engine::wait_seconds(1.f);
  set_back_shown(true);
  if (engine::alive(upwinController)) upwinController->pop();
  if (engine::alive(gameController)) gameController->SerifShow("st01_event_lunch_01");
}

void Stage1::LunchEvent01() {
  if (engine::alive(upwinController)) upwinController->push("a_lunch", "w_", false, "", std::string("A"));
  // The meal keeps its way back like every close-up; the set table brings the player back to it.
  set_back_shown(true);
  if (engine::alive(gameController)) gameController->SerifShow("st01_event_lunch_02");
}

void Stage1::LunchEvent02() {
  if (queryManager)
    for (const char* name : {"item_chopsticks_01", "item_chopsticks_02", "item_chopsticks_03", "item_chopsticks_04", "item_pod"})
      queryManager->UpdObjectData(name, "USED");
  set_back_shown(true);
  if (engine::alive(upwinController)) upwinController->pop();
  if (engine::alive(gameController)) gameController->SerifShow("st01_event_lunch_03");
}

void Stage1::release_fan_blocker() {
  if (!engine::alive(DenyScreen) || !DenyScreen->active_self()) return;
  if (!queryManager || queryManager->GetObjectData("a_senpuki") != "ENABLE") return;
  DenyScreen->set_active(false);
}

void Stage1::OnSerifFinish(int) { release_fan_blocker(); }
void Stage1::OnSerifClose() { release_fan_blocker(); }

void Stage1::bind(engine::Binder<Stage1>& b) {
  b.member<&Stage1::openPod>("openPod")
      .method<&Stage1::GameStartEvet>("GameStartEvet")
      .method<&Stage1::CheckLunchEvent>("CheckLunchEvent")
      .method<&Stage1::LunchEvent01>("LunchEvent01")
      .method<&Stage1::LunchEvent02>("LunchEvent02");
}

}  // namespace game
