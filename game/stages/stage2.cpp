#include "game/stages/stage2.hpp"

#include "engine/core/log.hpp"
#include "game/objects/digit_lock_window.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

void Stage2::OnStart() {
  if (engine::alive(gameController))
    gameController->ChapterStartEvent.once({this, "GameStartEvet"}, [this] { GameStartEvet(); });
  // The calendar shows today and father's birthday.
  SetItemEnableForWin({{WinType::A, "st02_calendar_marks", "w_a_calendar", true}});
}

void Stage2::GameStartEvet() {
  if (engine::alive(gameController)) gameController->SerifShow("st02_start");
}

// The priest calls on grandmother at the veranda and a neighbour's child looks at the morning
// glories over the hedge; the window and its lock, the calendar and the box of other days stay
// out of the picture.
std::vector<StageCommon::ItemEnableConfig> Stage2::RegisterItems() {
  return {{WinType::A, "humanA", "", true},
          {WinType::A, "a_window", "", false},
          {WinType::A, "a_window_input_box", "", false},
          {WinType::B, "humanC", "", true},
          {WinType::B, "b_calendar", "", false},
          {WinType::B, "b_kibako_inputbox", "", false}};
}

// Mother's first words of each stage entry hand the diary over; once it is held or used up it is
// not handed over again.
void Stage2::GetDiary() {
  const std::string state = queryManager ? queryManager->GetObjectData("item_diary") : std::string();
  if (state == "AVAILABLE" || state == "USED") return;
  if (engine::alive(itemController)) itemController->ItemGet("item_diary", {}, true);
}

void Stage2::ClearDiaryDate(engine::Object* input01, engine::Object* input02) {
  checkDiaryDate = true;
  input_date_01 = input01;
  input_date_02 = input02;
  if (checkDiaryPicture) start_diary_sequence();
}

void Stage2::FaildDiaryDate() { checkDiaryDate = false; }

void Stage2::ClearDiaryPicture(engine::Object* input01, engine::Object* input02, engine::Object* input03) {
  checkDiaryPicture = true;
  input_picture_01 = input01;
  input_picture_02 = input02;
  input_picture_03 = input03;
  if (checkDiaryDate) start_diary_sequence();
}

void Stage2::FaildDiaryPicture() { checkDiaryPicture = false; }

void Stage2::CheckDiaryEvent() { start_diary_sequence(); }

void Stage2::start_diary_sequence() {
  // A second solve while the sequence runs (or after it) must not give the page twice.
  if (diary_started_) return;
  diary_started_ = true;
  start_routine(DiaryRoutine(), "DiaryEvent");
}

engine::Routine Stage2::DiaryRoutine() {
  for (engine::Object* o : {input_date_01, input_date_02, input_picture_01, input_picture_02, input_picture_03})
    stop_taking_taps(o);
  // The diary and the pencil are done with: used up, and out of the inventory.
  UseDependItem("item_diary");
  UseDependItem("item_pencil");
  set_back_shown(false);
  co_await engine::wait_seconds(1.f);
  set_back_shown(true);
  if (engine::alive(upwinController)) upwinController->popall();
  // Mother marks father's birthday on the calendar: the scissors case's code.
  if (engine::Object* calendar = GetWin2(WinType::A, "w_a_calendar"))
    for (const char* mark : {"st02_calendar_marks/papa", "st02_calendar_marks/PapaNote"})
      if (engine::Object* o = calendar->find_path(mark)) o->set_active(true);
  if (engine::alive(gameController)) gameController->SerifShow("st02_event_diary_01");
}

void Stage2::bind(engine::Binder<Stage2>& b) {
  b.member<&Stage2::checkMama>("checkMama")
      .member<&Stage2::checkDiaryDate>("checkDiaryDate")
      .member<&Stage2::checkDiaryPicture>("checkDiaryPicture")
      .ref<&Stage2::input_date_01>("input_date_01")
      .ref<&Stage2::input_date_02>("input_date_02")
      .ref<&Stage2::input_picture_01>("input_picture_01")
      .ref<&Stage2::input_picture_02>("input_picture_02")
      .ref<&Stage2::input_picture_03>("input_picture_03")
      .method<&Stage2::GameStartEvet>("GameStartEvet")
      .method<&Stage2::GetDiary>("GetDiary")
      .method<&Stage2::ClearDiaryDate>("ClearDiaryDate")
      .method<&Stage2::FaildDiaryDate>("FaildDiaryDate")
      .method<&Stage2::ClearDiaryPicture>("ClearDiaryPicture")
      .method<&Stage2::FaildDiaryPicture>("FaildDiaryPicture")
      .method<&Stage2::CheckDiaryEvent>("CheckDiaryEvent")
      .property<&Stage2::DiaryDone>("DiaryDone");
}

}  // namespace game
