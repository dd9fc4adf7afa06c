/*
 * Runs a stage from opening to result. Loaders and the stage side report readiness through three
 * flags that a polling routine watches; the chapter window then fades out, is destroyed, and
 * ChapterStartEvent fires. Conversation requests go to the dialogue player, and its row numbers
 * return to the "GAME" object as stage messages. On clear, a routine raises the stage counter,
 * dims the background and brings up the result card, whose buttons lead to a scene change through
 * the shared fade manager. Menu and hint windows hide the same group of objects and swap the two
 * banners while they are open.
 */
#include "game/stage/game_controller.hpp"

#include "engine/anim/tween.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/timers.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/menu.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/scenes/tutorial.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/serif_link.hpp"
#include "game/stages/stage_common.hpp"
#include "game/story/hint_controller.hpp"
#include "game/util/by_name.hpp"
#include "game/util/input_dialogs.hpp"

#include <algorithm>
#include <filesystem>

namespace game {

namespace {
void se(const char* name) { SoundManager::Instance()->playSE(name); }
// The banner service is called by name, so this class needs no type or header of it; `op` is the
// name of the operation to run.
void banner(const char* op) { call_service("AdBanner", op); }
// Null for a dead object as well as for one without a Button, so callers can pass a find_child
// result straight in and test once.
engine::Button* button_of(engine::Object* o) { return engine::alive(o) ? o->get_component<engine::Button>() : nullptr; }
}  // namespace

// ---------------------------------------------------------------- start
void GameController::start() { start_routine(StartRoutine(), "Start"); }

// Prepares the screens, the banner and the result window, then hands over to the readiness poll
// and the chapter opening. The result parts and the next button are wired here, ahead of any stage
// clear, because ShowTassei later searches the collected list.
engine::Routine GameController::StartRoutine() {
  if (screenController) screenController->InitScreen();
  fademanager = FadeManager::Instance();
  banner("BannerShow");
  stagemanager = StageManager::Find();
  const std::string& scene = engine::SceneManager::instance().active_scene();
  // The banner was switched on above for all scenes; these two scenes take it off again.
  if (scene == scene_names::Opening || scene == scene_names::Ending) banner("BannerHide");
  // Full opacity gives the fade in ChapterAnimationStart its starting point, whatever alpha the
  // scene file stored.
  if (engine::alive(ChapterWindow))
    if (auto* g = ChapterWindow->get_component<engine::CanvasGroup>()) g->alpha = 1;
  // The list holds plain pointers to children that the window owns, so it is emptied before
  // filling, and ShowTassei checks each entry for life before using it.
  ResultWindowParts.clear();
  if (engine::alive(ResultWindow)) {
    for (auto& c : ResultWindow->children()) ResultWindowParts.push_back(c.get());
    if (auto* b = button_of(ResultWindow->find_child("NextBtn"))) b->on_click.add({this, "NextStage"}, [this] { NextStage(); });
  }
  co_await _waitComplete();
  co_await engine::wait_seconds(2.f);
  ChapterAnimationStart();
}

// One pass of the readiness poll. It logs each flag that is still false; when all three are true
// it logs success and ends. Otherwise it waits 0.1 s and starts a fresh routine for the next pass
// instead of looping, so each pass is a routine of its own.
engine::Routine GameController::_waitComplete() {
  if (!isHintComplete) engine::log::info("game", "isHintComplete == NotComplete");
  if (!isSerifComplete) engine::log::info("game", "isSerifComplete ==NotComplete");
  if (!isGameComplete) engine::log::info("game", "isGameComplete == NotComplete");
  if (isHintComplete && isSerifComplete && isGameComplete) {
    engine::log::info("game", "CompleteSuccess");
    if (StageNo > 14)
      engine::Timers::instance().after(object(), 0.8f, true, [this] { ChapterAnimationStart(); }, this, "ChapterAnimationStart");
    co_return;
  }
  co_await engine::wait_seconds(0.1f);
  start_routine(_waitComplete(), "_waitComplete");
}

// Called when the dialogue sheet is in. The hint sheet is requested only now, so the two loads run
// one after the other; a missing HintController costs a warning but does not hold back the
// dialogue flag. The hint flag is set separately, in CSVLoadHintComplete.
void GameController::CsvLoadFinish() {
  engine::log::info("game", "セリフロード完了");
  if (engine::alive(hintController)) hintController->HintLoad();
  else engine::log::warn("game", "GameController: no HintController on hintController");
  isSerifComplete = true;
}

void GameController::CSVLoadHintComplete() {
  engine::log::info("game", "ヒントロード完了");
  isHintComplete = true;
}

// Third readiness flag, next to the dialogue and hint ones. It only records the state; the poll in
// _waitComplete notices it on its next pass.
void GameController::initGameComplete() { isGameComplete = true; }

// ---------------------------------------------------------------- chapter opening
void GameController::ChapterAnimationStart() {
  // A second call after the opening has played ends here, because ChapterStart destroys the
  // window. The same exit is taken when the scene has no chapter window, and ChapterStartEvent is
  // then not reached through this path.
  if (!engine::alive(ChapterWindow)) return;
  // The tap area goes dead before the fade begins, so it cannot be pressed while the window is
  // disappearing.
  if (auto* b = button_of(ChapterWindow->find_child("Tap_area"))) b->interactable = false;
  auto* group = ChapterWindow->get_component<engine::CanvasGroup>();
  if (!group) return;
  if (!fademanager) fademanager = FadeManager::Instance();
  // The handler is hooked before the fade is started, so its completion cannot be missed.
  // FadeCallBack takes it off again.
  fademanager->CompleteFadeOutHandler.once({this, "FadeCallBack"}, [this] { FadeCallBack(); });
  fademanager->FadeOutGroup(group, 1.f);
}

// The fade manager is shared with the scene changes, so this subscription ends with the fade it
// was made for.
void GameController::FadeCallBack() {
  if (fademanager) fademanager->CompleteFadeOutHandler.remove({this, "FadeCallBack"});
  start_routine(ChapterStart(), "ChapterStart");
}

// Removes the faded window, leaves half a second of pause and then fires ChapterStartEvent.
// Whoever wants to react to the chapter start must have subscribed before that moment.
engine::Routine GameController::ChapterStart() {
  if (engine::alive(ChapterWindow)) ChapterWindow->destroy();
  co_await engine::wait_seconds(0.5f);
  engine::log::info("game", "ChapterStart{}", StageName);
  ChapterStartEvent.invoke();
}

// ---------------------------------------------------------------- conversations
SerifEvents* GameController::serif_events() const {
  // SerifEvents is an interface that some component on the object implements, so the components
  // are tried one by one with dynamic_cast. The first live match wins; with none, the caller gets
  // null after a warning.
  if (engine::alive(serifController))
    for (auto& c : serifController->components())
      if (auto* ev = dynamic_cast<SerifEvents*>(c.get()); ev && engine::alive(c.get())) return ev;
  engine::log::warn("game", "GameController: no dialogue player (SerifController) on serifController");
  return nullptr;
}

void GameController::SerifShow(const std::string& str) {
  if (SerifEvents* ev = serif_events()) {
    // Both handlers are hooked before SerifEvent runs, so a row reported immediately at the start
    // of the conversation still arrives. They stay until SerifShowFinish removes them.
    ev->SerifShowCompleteHandler.once({this, "SerifShowFinish"}, [this](int row) { SerifShowFinish(row); });
    ev->SerifShowNowHandler.once({this, "SerifShowNow"}, [this](int row) { SerifShowNow(row); });
    ev->SerifEvent(str);
  }
}

// Passes a dialogue row to the stage as a named message with one integer argument. Without a
// "GAME" object in the scene the message is dropped silently.
void GameController::send_to_game(const char* message, int row) {
  engine::Object* game = engine::SceneManager::instance().find_any("GAME");
  if (!game) return;
  engine::send_stage_message(game, message, {row});
}

void GameController::SerifShowNow(int row) { send_to_game("SerifShowNowrow", row); }

// End of a conversation. The order matters: the handlers come off first and the stage is told
// last, so a stage script that answers by starting another conversation does not have its new
// handlers removed here, and its own changes to the move buttons come after the refresh.
void GameController::SerifShowFinish(int row) {
  if (SerifEvents* ev = serif_events()) {
    ev->SerifShowCompleteHandler.remove({this, "SerifShowFinish"});
    ev->SerifShowNowHandler.remove({this, "SerifShowNow"});
  }
  engine::log::info("game", "セリフ終わり === {}行", row);
  if (screenController) {
    screenController->MoveBtnInit();
    screenController->MoveBtnLoad();
  }
  send_to_game("SerifShowFinishrow", row);
}

// Unlike SerifShow this hooks no handlers, so a conversation started here sends no row messages to
// the stage through this class.
void GameController::SerifCommonShow(const std::string& str) {
  if (SerifEvents* ev = serif_events()) ev->SerifCommonEvent(str);
}

// ---------------------------------------------------------------- stage clear
void GameController::OnStageClearEvent() {
  engine::log::info("game", "OnStageClearEvent");
  if (!fademanager) fademanager = FadeManager::Instance();
  // The opening has no result window: it fades directly into the first stage and leaves the stage
  // counter alone.
  if (engine::SceneManager::instance().active_scene() == scene_names::Opening) {
    fademanager->LoadScene("Stage1", 1.f);
    return;
  }
  start_routine(ResultRoutine(fadeinterval), "ResultRoutine");
  banner("BannerHide");
}

// The parameter is the new active state, not the hiding: false hides the listed objects and true
// brings them back. Destroyed entries are skipped.
void GameController::set_menu_hidden(bool shown) {
  for (auto* o : MenuHiddenObjects)
    if (engine::alive(o)) o->set_active(shown);
}

// Raises the stage counter at clear time, not when the button is pressed, so NextStage finds the
// next stage already in stageno. After clearing stage 3, stageno is 4 while this controller's
// StageNo stays as it was. The counter goes up before the button is shown, so an early tap also
// reads the raised value.
engine::Routine GameController::NextBtnStep() {
  if (!stagemanager) stagemanager = StageManager::Find();
  if (stagemanager) stagemanager->stageno += 1;
  if (engine::alive(ResultWindow))
    if (engine::Object* next = ResultWindow->find_path("Header/NextBtn")) {
      next->set_active(true);
      if (auto* b = next->get_component<engine::Button>()) b->interactable = true;
    }
  co_return;
}

// The clear sequence: show the window, hide the menu objects, raise the counter, dim the
// background, silence the stage, play the jingle, then schedule the card. `interval` is the length
// of the dimming in seconds.
engine::Routine GameController::ResultRoutine(float interval) {
  if (engine::alive(ResultWindow)) {
    ResultWindow->set_active(true);
    // Hidden for the moment; NextBtnStep turns it back on once the counter has been raised.
    if (engine::Object* next = ResultWindow->find_path("Header/NextBtn")) next->set_active(false);
  }
  set_menu_hidden(false);
  co_await NextBtnStep();
  isFading = true;
  engine::Image* bg = nullptr;
  if (engine::alive(ResultWindow))
    if (engine::Object* o = ResultWindow->find_child("bg")) bg = o->get_component<engine::Image>();
  float t = 0;
  // Background alpha climbs linearly to 0.75: with an interval of 1 s it is 0.375 at t = 0.5. An
  // interval of 0 avoids the division and takes the full value in the single pass it gets. The
  // image is checked for life on each frame, because it may be destroyed between two of them.
  while (t <= interval) {
    if (engine::alive(bg)) bg->color.a = 0.75f * (interval > 0 ? std::clamp(t / interval, 0.f, 1.f) : 1.f);
    t += engine::Time::delta_time();
    co_await engine::next_frame();
  }
  // The last frame of the loop usually falls short of the full interval, so the end value is set
  // exactly.
  if (engine::alive(bg)) bg->color.a = 0.75f;
  // The stage's bell flag is cleared before the music fade and the clear sound.
  if (engine::Object* game = engine::SceneManager::instance().find_any("GAME"))
    if (auto* stage = game->get_component<StageCommon>()) stage->IsBellSound = false;
  SoundManager::Instance()->stopFadeBGM(1.f);
  se("clear");
  banner("RectBannerShow");
  co_await engine::wait_seconds(1.f);
  engine::Timers::instance().after(object(), 0.1f, true, [this] { ShowTassei(); }, this, "ShowTassei");
}

// Finds the "tassei" card among the parts collected at start and tweens it to full alpha. The card
// can be pressed only after the tween completes, since both the click handler and `interactable`
// are set in the completion callback, which first checks that the card still exists.
void GameController::ShowTassei() {
  engine::Object* tassei = nullptr;
  for (auto* p : ResultWindowParts)
    if (engine::alive(p) && p->name() == "tassei") tassei = p;
  if (!tassei) return;
  auto* group = tassei->get_component<engine::CanvasGroup>();
  if (!group) return;
  engine::Tweens::instance().play(
      tassei, engine::Tween::to([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1.f, 4.f)
                  .ease(engine::Ease::Linear)
                  .on_complete([this, tassei] {
                    if (!engine::alive(tassei)) return;
                    if (auto* b = tassei->get_component<engine::Button>()) {
                      b->on_click.once({this, "OnShowResult"}, [this, tassei] { OnShowResult(tassei); });
                      b->interactable = true;
                    }
                  }));
}

void GameController::OnShowResult(engine::Object* tassei) {
  if (engine::alive(tassei)) tassei->set_active(false);
  // The card's own buttons take over from the early "next" of the clear animation: one way on.
  if (engine::alive(ResultWindow))
    if (engine::Object* next = ResultWindow->find_path("Header/NextBtn")) next->set_active(false);
  if (engine::alive(ResultHeader)) ResultHeader->set_active(true);
  if (engine::alive(ResultFooter)) ResultFooter->set_active(true);
}

// Leads on from the result window. NextBtnStep has already raised stageno, so the value read here
// is the stage to enter, not the one just cleared. Without a StageManager, `next` is 0, the check
// for built stages is skipped and the game scene loads.
void GameController::NextStage() {
  if (!fademanager) fademanager = FadeManager::Instance();
  // After the last stage built so far the story waits: back to the stage select, which says so.
  if (!stagemanager) stagemanager = StageManager::Find();
  const int next = stagemanager ? stagemanager->stageno : 0;
  if (next > 0 && !StageManager::IsBuilt(next)) {
    engine::log::info("game", "NextStage: stage {} is not built yet; to the stage select", next);
    if (stagemanager) {
      stagemanager->notice = "つぎの おはなしは まだ じゅんびちゅう だよ。";
      // Takes back the step made by NextBtnStep, so the counter does not stay on a stage that
      // cannot be played. Example: stage 5 is cleared and 6 is not built, so `next` is 6 and
      // stageno returns to 5.
      stagemanager->stageno = next - 1;
    }
    banner("RectBannerHide");
    GoStageSelect();
    return;
  }
  banner("BannerHide");
  fademanager->LoadScene(scene_names::Game, 2.f);
  banner("RectBannerHide");
}

void GameController::GoTitle() {
  if (!fademanager) fademanager = FadeManager::Instance();
  fademanager->LoadScene(scene_names::Title, 2.f);
  banner("BannerHide");
}

void GameController::GoStageSelect() {
  if (!fademanager) fademanager = FadeManager::Instance();
  fademanager->LoadScene(scene_names::StageSelect, 2.f);
  banner("BannerHide");
}

// Uses this controller's own StageNo, not the counter in StageManager, so the raise made at stage
// clear has no influence on the scene name.
void GameController::NextEscapeStage() {
  if (!fademanager) fademanager = FadeManager::Instance();
  fademanager->LoadScene("Stage" + std::to_string(StageNo), 2.f);
  banner("BannerHide");
}

void GameController::NextMinigameStage() {
  if (!fademanager) fademanager = FadeManager::Instance();
  // Counts one up from the current stage: StageNo 3 loads "Stage4_Mini1".
  fademanager->LoadScene("Stage" + std::to_string(StageNo + 1) + "_Mini1", 2.f);
  banner("BannerHide");
}

void GameController::StageClearUPWindowCloseEvent() { MoveBtnHide(); }
void GameController::EscapeStageClearEvent() { MoveBtnHide(); }
void GameController::MoveBtnHide() {
  if (screenController) screenController->MoveBtnHide();
}

// ---------------------------------------------------------------- windows
void GameController::MenuWindowShow() {
  se("up");
  if (engine::alive(MenuWindow))
    if (auto* menu = MenuWindow->get_component<Menu>()) menu->MenuShow();
  set_menu_hidden(false);
  banner("RectBannerShow");
  banner("BannerHide");
}

void GameController::MenuWindowClose() {
  se("up");
  if (engine::alive(MenuWindow))
    if (auto* menu = MenuWindow->get_component<Menu>()) menu->MenuClose();
  set_menu_hidden(true);
  banner("RectBannerHide");
  banner("BannerShow");
}

void GameController::HintWindowShow() {
  se("up");
  // The hint list is asked for before the window is switched on below; without a HintController
  // the window still opens, after a warning.
  if (engine::alive(hintController)) hintController->CsVHintLoadedMake();
  else engine::log::warn("game", "GameController: no HintController on hintController");
  if (engine::alive(HintWindow)) HintWindow->set_active(true);
  set_menu_hidden(false);
  banner("BannerHide");
  banner("RectBannerShow");
}

void GameController::HintWindowClose() {
  se("up");
  if (engine::alive(HintWindow)) HintWindow->set_active(false);
  // Opened from the menu: the player is back in the menu, which still covers the move buttons
  // and keeps its rectangle banner.
  if (engine::alive(MenuWindow) && MenuWindow->active_self()) return;
  set_menu_hidden(true);
  banner("RectBannerHide");
  banner("BannerShow");
}

// Runs one method of the tutorial overlay, found by its registered component name and called by
// method name, so the strings here must match the registered spellings exactly. The prefab file is
// checked first, and when it is absent the call is skipped with a warning and no overlay is made.
void GameController::tutorial(const char* call) {
  if (!std::filesystem::exists(engine::content_folder() / "prefabs" / "Tutorial.json")) {
    engine::log::warn("game", "GameController: no \"Tutorial\" resource yet; {} skipped", call);
    return;
  }
  engine::Object* t = MakeTutorialOverlay();
  if (!t) return;
  if (engine::Component* c = t->get_component_by_name("Tutotial")) engine::call(c, call);
}

void GameController::TutotialShow() { tutorial("Nextbtnhide"); }
void GameController::TutotialShow2() { tutorial("patarn2Show"); }
void GameController::TutotialShow3() { tutorial("patarn3Show"); }

// ---------------------------------------------------------------- timers and input
engine::Routine GameController::CoroutineTimer(float sec) {
  co_await engine::wait_seconds(sec);
  CompleteCoroutineHandler.invoke();
}

// Switches the event system object off for `interval` seconds. It is checked again after the wait,
// as it may have been destroyed meanwhile.
engine::Routine GameController::EventSystemOff(float interval) {
  if (engine::alive(EventSystemObj)) EventSystemObj->set_active(false);
  co_await engine::wait_seconds(interval);
  if (engine::alive(EventSystemObj)) EventSystemObj->set_active(true);
}

// Static, so it has no controller at hand and looks one up under "Controller" in the scene. The
// routine is started on the controller it found, and if any step of the lookup fails nothing
// happens.
void GameController::OnPointterEvent(engine::Object*) {
  engine::Object* controller = engine::SceneManager::instance().find_any("Controller");
  engine::Object* o = controller ? controller->find_child("GameController") : nullptr;
  if (auto* gc = o ? o->get_component<GameController>() : nullptr) gc->start_routine(gc->EventSystemOff(0.2f), "EventSystemOff");
}

engine::Routine GameController::AddEventWait() { co_await engine::wait_seconds(1.f); }

// Returns the existing button if there is one, so repeated calls do not stack buttons and handlers
// already attached are kept. A dead object gives null.
engine::Button* GameController::AddButton(engine::Object* obj) {
  if (!engine::alive(obj)) return nullptr;
  if (auto* b = obj->get_component<engine::Button>()) return b;
  return obj->add_component<engine::Button>();
}

// Accepts a direction or a screen number as text. Directions work only between fixed neighbours:
// left takes 3 to 2 and 7 to 6, right takes 0 to 1 and 6 to 7, center takes 1 to 0. Any other text
// must be a number.
void GameController::LocationMove(const std::string& move) {
  if (!screenController) return;
  const int now = screenController->now_screen;
  int to = now;
  if (move == "left") {
    if (now == 3) to = 2;
    else if (now == 7) to = 6;
  } else if (move == "right") {
    engine::log::info("game", "{}", now);
    if (now == 0) to = 1;
    else if (now == 6) to = 7;
  } else if (move == "center") {
    if (now == 1) to = 0;
  } else {
    try {
      size_t used = 0;
      to = std::stoi(move, &used);
      // stoi stops at the first character that is no digit, so "12a" would pass as 12; comparing
      // the used length rejects it. Empty text and numbers too large for int throw by themselves
      // and end in the same warning.
      if (used != move.size()) throw std::invalid_argument(move);
    } catch (const std::exception&) {
      engine::log::warn("game", "GameController/LocationMove: \"{}\" is neither a direction nor a screen number", move);
      return;
    }
  }
  // A direction with no neighbour from this screen does nothing. A number equal to the current
  // screen is let through, so "4" on screen 4 still runs the transition.
  if (to == now && (move == "left" || move == "right" || move == "center")) return;
  screenController->start_routine(screenController->TransScreen(to, screenController->fadeinterval), "TransScreen");
}

void GameController::bind(engine::Binder<GameController>& b) {
  // The strings are the names under which members are reached from outside the class, so renaming
  // a C++ member is harmless while changing its string is not.
  b.ref<&GameController::Game_>("Game_")
      .ref<&GameController::hintController>("hintController")
      .ref<&GameController::screenController>("screenController")
      .ref<&GameController::serifController>("serifController")
      .ref<&GameController::ChapterWindow>("ChapterWindow")
      .ref<&GameController::ResultWindow>("ResultWindow")
      .ref<&GameController::ResultHeader>("ResultHeader")
      .ref<&GameController::ResultFooter>("ResultFooter")
      .ref<&GameController::MenuWindow>("MenuWindow")
      .ref<&GameController::HintWindow>("HintWindow")
      .ref<&GameController::EventSystemObj>("EventSystemObj")
      .ref<&GameController::MenuHiddenObjects>("MenuHiddenObjects")
      .ref<&GameController::bloker>("bloker")
      .ref<&GameController::softKeyboard>("softKeyboard")
      .field<&GameController::fadeinterval>("fadeinterval")
      .method<&GameController::CsvLoadFinish>("CsvLoadFinish")
      .method<&GameController::CSVLoadHintComplete>("CSVLoadHintComplete")
      .method<&GameController::initGameComplete>("initGameComplete")
      .method<&GameController::SerifShow>("SerifShow")
      .method<&GameController::SerifShowNow>("SerifShowNow")
      .method<&GameController::SerifShowFinish>("SerifShowFinish")
      .method<&GameController::SerifCommonShow>("SerifCommonShow")
      .method<&GameController::OnStageClearEvent>("OnStageClearEvent")
      .method<&GameController::NextStage>("NextStage")
      .method<&GameController::GoTitle>("GoTitle")
      .method<&GameController::GoStageSelect>("GoStageSelect")
      .method<&GameController::NextEscapeStage>("NextEscapeStage")
      .method<&GameController::NextMinigameStage>("NextMinigameStage")
      .method<&GameController::OnShowResult>("OnShowResult")
      .method<&GameController::StageClearUPWindowCloseEvent>("StageClearUPWindowCloseEvent")
      .method<&GameController::EscapeStageClearEvent>("EscapeStageClearEvent")
      .method<&GameController::MoveBtnHide>("MoveBtnHide")
      .method<&GameController::MenuWindowShow>("MenuWindowShow")
      .method<&GameController::MenuWindowClose>("MenuWindowClose")
      .method<&GameController::HintWindowShow>("HintWindowShow")
      .method<&GameController::HintWindowClose>("HintWindowClose")
      .method<&GameController::TutotialShow>("TutotialShow")
      .method<&GameController::TutotialShow2>("TutotialShow2")
      .method<&GameController::TutotialShow3>("TutotialShow3")
      .method<&GameController::CoroutineTimer>("CoroutineTimer")
      .method<&GameController::EventSystemOff>("EventSystemOff")
      .method<&GameController::AddEventWait>("AddEventWait")
      .method<&GameController::AddButton>("AddButton")
      .method<&GameController::LocationMove>("LocationMove")
      .property<&GameController::StageNo>("StageNo")
      .property<&GameController::StageName>("StageName")
      .property<&GameController::isHintComplete>("isHintComplete")
      .property<&GameController::isSerifComplete>("isSerifComplete")
      .property<&GameController::isGameComplete>("isGameComplete");
}

// ---------------------------------------------------------------- Bloker, UIHeader
void Bloker::BlokerShow() { obj().set_active(true); }

// Counts the time shown and hides the object at the limit. The counter returns to zero on hiding,
// so the next showing gets the full time; BlokerShow does not reset it, so calling that while the
// blocker is already up does not extend the stay.
void Bloker::update() {
  addTime += engine::Time::delta_time();
  if (addTime >= Limitsecound) {
    obj().set_active(false);
    addTime = 0;
  }
}

void Bloker::bind(engine::Binder<Bloker>& b) {
  b.field<&Bloker::Limitsecound>("Limitsecound").method<&Bloker::BlokerShow>("BlokerShow");
}

// The buttons are optional: a footer without one of them simply gets no handler for it. The
// controller is checked at click time, not here, so it need not be present when the handlers are
// attached.
void UIHeader::start() {
  if (engine::Object* m = obj().find_path("Holder/Foot/Menu")) MenuBtn = m->get_component<engine::Button>();
  if (engine::Object* h = obj().find_path("Holder/Foot/Hint")) HintBtn = h->get_component<engine::Button>();
  if (MenuBtn)
    MenuBtn->on_click.add({this, "Menu"}, [this] {
      if (engine::alive(gameController)) gameController->MenuWindowShow();
      se("up");
    });
  if (HintBtn)
    HintBtn->on_click.add({this, "Hint"}, [this] {
      if (engine::alive(gameController)) gameController->HintWindowShow();
      se("up");
    });
}

void UIHeader::bind(engine::Binder<UIHeader>& b) { b.inject<&UIHeader::gameController>("gameController"); }

}  // namespace game
