/*
 * Runs the watchword question and the butterfly scene of the third stage. InputWord opens the soft
 * keyboard, whose two callbacks lead to InputClear or InputFaild; a right answer is stored through
 * queryManager, and that stored state makes later calls skip the question. ButterflyEvent starts a
 * chain of two timed routines: the first hides the way back, the second shows it again and sets
 * checkButterfly.
 */
#include "game/stages/stage3.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/log.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/util/input_dialogs.hpp"

namespace game {

namespace {
// The Animator is added on demand, so an object that carries none can still be given a clip.
void play_clip(engine::Object* o, const std::string& clip) {
  if (!engine::alive(o)) return;
  auto* a = o->get_component<engine::Animator>();
  if (!a) a = o->add_component<engine::Animator>();
  a->play(clip);
}
}  // namespace

// StageCommon::start calls this last, after the item list has been applied; the opening
// conversation itself waits for the chapter to start.
void Stage3::OnStart() {
  if (engine::alive(gameController))
    gameController->ChapterStartEvent.once({this, "GameStartEvet"}, [this] { GameStartEvet(); });
}

void Stage3::GameStartEvet() {
  if (engine::alive(gameController)) gameController->SerifShow("st03_start");
}

// The children of the town wait on the steps for the exercises; the living-room window and its
// lock belong to later days.
std::vector<StageCommon::ItemEnableConfig> Stage3::RegisterItems() {
  return {{WinType::C, "humanC", "", true},
          {WinType::A, "a_window", "", false},
          {WinType::A, "a_window_input_box", "", false}};
}

void Stage3::InputWord() {
  if (!engine::alive(gameController)) return;
  // Once the word has been told, the caretaker does not ask again: he repeats his request.
  if (queryManager && queryManager->GetObjectData("st03_check_word") == "CHECK") {
    gameController->SerifShow("st03_word_clear");
    return;
  }
  SoftKeyboard* kb = gameController->softKeyboard;
  if (!engine::alive(kb)) {
    engine::log::error("game", "Stage3/InputWord: no soft keyboard in the scene");
    return;
  }
  kb->ShowKeyboard(kQuestion, kWatchword, [this] { InputClear(); }, [this] { InputFaild(); });
}

void Stage3::InputClear() {
  // Only success stores CHECK. InputFaild stores nothing, so the next InputWord asks again.
  if (queryManager) queryManager->UpdObjectData("st03_check_word", "CHECK");
  if (engine::alive(gameController)) gameController->SerifShow("st03_word_clear");
}

void Stage3::InputFaild() {
  if (engine::alive(gameController)) gameController->SerifShow("st03_word_faild");
}

void Stage3::ButterflyEvent(engine::Object* butterflies, engine::Object* cButterfly) {
  start_routine(ButterflyRoutine(butterflies, cButterfly), "ButterflyEvent");
}

engine::Routine Stage3::ButterflyRoutine(engine::Object* butterflies, engine::Object* cButterfly) {
  set_back_shown(false);
  if (engine::alive(butterflies)) {
    butterflies->set_active(true);
    play_clip(butterflies, "UpMoveButterfly");
  }
  // The rise gets two seconds in the open window. Both objects and the controller are tested again
  // after the wait, as they may be gone by then.
  co_await engine::wait_seconds(2.f);
  // Back is still hidden here; ButterflySecond shows it three seconds later, about five after the
  // start. Without that second routine the player would be left with no way back.
  start_routine(ButterflySecond(cButterfly), "ButterflySecond");
  if (engine::alive(butterflies)) butterflies->set_active(false);
  if (engine::alive(upwinController)) upwinController->popall();
}

engine::Routine Stage3::ButterflySecond(engine::Object* cButterfly) {
  if (engine::alive(gameController)) gameController->SerifShow("st03_event_butterfly_01");
  set_tap_area_shown(false);
  if (engine::alive(cButterfly)) {
    cButterfly->set_active(true);
    play_clip(cButterfly, "MoveButterfly");
  }
  co_await engine::wait_seconds(3.f);
  if (engine::alive(cButterfly)) cButterfly->set_active(false);
  set_tap_area_shown(true);
  set_back_shown(true);
  // Set last, so a scene cut short does not count as seen.
  checkButterfly = true;
}

void Stage3::bind(engine::Binder<Stage3>& b) {
  b.member<&Stage3::checkButterfly>("checkButterfly")
      .member<&Stage3::useCup>("useCup")
      .method<&Stage3::GameStartEvet>("GameStartEvet")
      .method<&Stage3::InputWord>("InputWord")
      .method<&Stage3::InputClear>("InputClear")
      .method<&Stage3::InputFaild>("InputFaild")
      .method<&Stage3::ButterflyEvent>("ButterflyEvent");
}

}  // namespace game
