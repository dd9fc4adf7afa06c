/*
 * Brings a stage up and passes screen moves on to the scripts that react to them. Game::start
 * registers itself as delegate and calls StartStage, which drops the old stage script, asks for
 * the saved states and polls a flag until they are in; AttachStageScript then adds the stage
 * script, loads the dialogue and the area rows, and ends in Setup. From then on the move callbacks
 * update the labels and call the area and stage scripts. ProviderInstaller binds the scene's
 * objects by id and fills StageServices with their scripts, and StartBlocker removes its own
 * object when the chapter text is in.
 */
#include "game/stage/game.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/injector.hpp"
#include "engine/core/log.hpp"
#include "engine/core/timers.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/app_settings.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/abcdefg.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/serif_link.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stages/stage_common.hpp"
#include "game/stages/stage_query.hpp"
#include "game/util/by_name.hpp"
#include "game/util/extensions.hpp"

namespace game {

// Stages count from 1 and the table from 0, so stage 1 reads entry 0 and stage 12 entry 11. Other
// numbers give an empty string; a longer table needs the limit raised with it.
std::string Game::GetTheme(int StNo) {
  static const char* const themes[] = {"扇風機をつけよう",   "トマトを手に入れよう", "ラジオ体操の準備",   "野球道具を見つけよう",
                                       "お祭りの準備時間は？", "風鈴をかけて涼もう",   "ブランコで遊ぼう",   "竹とんぼを渡そう",
                                       "スイカを冷やそう",   "髪飾りを作ろう",       "あいちゃんを手伝おう", "盆踊りの準備"};
  if (StNo < 1 || StNo > 12) return {};
  return themes[StNo - 1];
}

// The text sits on a child called "Text", not on the label itself. If the label, the child or its
// Text component is missing, nothing is changed.
void Game::set_label(engine::Object* label, const std::string& text) {
  if (!engine::alive(label)) return;
  if (engine::Object* t = label->find_child("Text"))
    if (auto* tx = t->get_component<engine::Text>()) tx->text = text;
}

// The delegates are set first, so they are in place when Setup reloads the scroll. Without a
// StageManager no stage is started, but the advert part below still runs.
void Game::start() {
  engine::log::info("game", "Game Start");
  if (screenController) screenController->screenDelegate = this;
  if (upwinController) upwinController->upwinDelegate = this;
  if (StageManager* sm = StageManager::Find()) {
    const int stagenum = sm->stageno;
    SoundManager* sound = SoundManager::Instance();
    sound->volumeBGM.vol = 0.6f;
    // Stages 11 and 12 get "yuhi", stages up to 10 "semi_1".
    sound->playBGM(stagenum > 10 ? "yuhi" : "semi_1");
    StartStage(stagenum);
    set_label(Theme, GetTheme(stagenum));
  }
  engine::log::info("game", "ads_kidou === {}", ads_kidou);
  if (ads_kidou != 1) return;
  engine::log::info("game", "起動ads表示します。");
  if (AppSettings::current().APPLY_CHECK) return;
  engine::Component* ads = find_script("VideoAds");
  auto ready = ads ? engine::call(ads, "isAvailable_Interstitial") : engine::CallResult{};
  // The tests go from left to right: the call must have succeeded, then have returned a bool, then
  // true. std::get throws on another type, so it has to come after holds_alternative. A missing
  // VideoAds script gives an empty result and ends here as not ready.
  if (!(ready && std::holds_alternative<bool>(ready.value) && std::get<bool>(ready.value))) {
    engine::log::info("game", "インタースティシャル動画在庫なし");
    return;
  }
  if (engine::alive(WaitAdView)) {
    WaitAdView->set_active(true);
    engine::call_first(WaitAdView, "StartPauseAds");
  }
}

// Replaces the stage in two steps: the old script goes at once, the new one comes when the wait
// routine finds recieveStageQuery set. The old one has to go because stage_script() looks up by
// the base class and could otherwise return it instead of the new one.
void Game::StartStage(int stagenum) {
  // The stage script of a stage played before goes: every stage script is a StageCommon.
  for (StageCommon* old : obj().get_components<StageCommon>()) obj().destroy_component(old);
  if (engine::alive(StageQuery)) {
    StageQuery->init_stagequery(stagenum);
  } else {
    // Without a stage loader the stage starts from the states as they are saved.
    engine::log::warn("game", "Game/StartStage: no stage loader (Stage_query) on StageQuery; the stage starts from the saved states");
    // Without this call nothing would raise the flag in this branch, and the wait routine would
    // poll forever.
    recieve_stagequery();
  }
  start_routine(WaitStageQuery(stagenum, [this](int n) { AttachStageScript(n); }), "WaitStageQuery");
}

void Game::recieve_stagequery() {
  // The flag goes up after 0.8 seconds, and the poll sees it up to about 0.1 seconds later, so the
  // stage script comes roughly 0.8 to 0.9 seconds after the call.
  engine::Timers::instance().after(object(), 0.8f, true, [this] { recieveStageQuery = true; }, this, "recieve_stagequery");
}

// The action is taken by value because a coroutine keeps its parameters in its own frame; a
// reference to the lambda made in StartStage would dangle after the first wait.
engine::Routine Game::WaitStageQuery(int stagenum, std::function<void(int)> action) {
  while (!recieveStageQuery) co_await engine::wait_seconds(0.1f);
  action(stagenum);
}

// The order matters: the stage script is added and StageNo set before the dialogue and the area
// rows are loaded, since the areas ask the game controller which stage is played. For 4 the script
// is "Stage4" and the StageName "STAGE4". With no such script registered, the name and number stay
// as they were, yet the areas, the items and Setup still run.
void Game::AttachStageScript(int stagenum) {
  const std::string name = "Stage" + std::to_string(stagenum);
  if (engine::Registry::instance().find(name)) {
    engine::Registry::instance().add_to(&obj(), name);  // injected as it is added
    if (gameController) {
      gameController->StageName = "STAGE" + std::to_string(stagenum);
      gameController->StageNo = stagenum;
    }
    if (SerifEvents* serif = serif_events()) serif->loadSerif(stagenum);
    if (gameController) gameController->initGameComplete();
  } else {
    engine::log::warn("game", "Game/AttachStageScript: no stage script {} is registered; the stage has no story", name);
  }
  if (screenController) {
    for (auto& s : screenController->settings) {
      if (!engine::alive(s.obj)) continue;
      // Asking for the base class finds whichever of the area scripts sits on the screen; screens
      // without one are passed over. The rows are loaded before OnAttachScript so that an override
      // can use them.
      if (auto* area = s.obj->get_component<ABCDEFG>()) {
        area->InitDataSource();
        area->OnAttachScript();
      }
    }
  }
  if (upitemController) upitemController->InitItemDataSource();
  Setup();
}

StageCommon* Game::stage_script() const { return obj().get_component<StageCommon>(); }

// Takes the first living component that implements SerifEvents, whatever its class. With none it
// warns and returns null, and AttachStageScript goes on without loading dialogue.
SerifEvents* Game::serif_events() const {
  if (engine::alive(serifController))
    for (auto& c : serifController->components())
      if (auto* ev = dynamic_cast<SerifEvents*>(c.get()); ev && engine::alive(c.get())) return ev;
  engine::log::warn("game", "Game: no dialogue player (SerifController) on serifController");
  return nullptr;
}

// The stage script's offset comes after the reload to page 0, so that the reload cannot undo it.
void Game::Setup() {
  if (screenController) screenController->ScrollSnapReload(0);
  if (StageCommon* st = stage_script()) st->ScreenOffset();
}

void Game::OnBeginTransMove(ScreenController*, int) {}

// The index is a page within the current section, so section and index together pick the rule. A
// page without a rule leaves the up-window screen and the map label as they were.
void Game::OnEndTransMove(ScreenController* controller, int index) {
  if (!controller || index < 0 || index >= int(controller->settings.size())) return;
  const ScreenRule* rule = controller->rule_at(controller->currentSection, index);
  if (!rule) return;
  if (upwinController) upwinController->setCurrentScreen(rule->screen);
  set_label(map, rule->location);
}

// Goes from the page to its rule, from the rule's screen name to the setting, and from there to
// the area script. The area runs before the stage script, so flags set in OnShowScreen are already
// there for OnPageScrollComplete. A page with no rule or area still reaches the stage script; an
// index out of range reaches neither.
void Game::OnCompleteMove(ScreenController* controller, int index) {
  if (!controller || index < 0 || index >= int(controller->settings.size())) return;
  const ScreenRule* rule = controller->rule_at(controller->currentSection, index);
  if (rule && !rule->screen.empty())
    if (const ScreenSetting* s = controller->setting_named(rule->screen); s && engine::alive(s->obj))
      if (auto* area = s->obj->get_component<ABCDEFG>()) area->OnShowScreen();
  OnPageScrollComplete(index);
}

void Game::OnPageScrollComplete(int index) {
  if (StageCommon* st = stage_script()) st->OnPageScrollComplete(index);
}

// The stage script can refuse the move; with no stage script the move is allowed. OnShouldMovePrev
// follows the same rule.
bool Game::OnShouldMoveNext(ScreenController* controller, int index) {
  StageCommon* st = stage_script();
  return !st || st->OnShouldMoveNext(controller, index);
}

bool Game::OnShouldMovePrev(ScreenController* controller, int index) {
  StageCommon* st = stage_script();
  return !st || st->OnShouldMovePrev(controller, index);
}

// Takes 0 and 1 and logs other numbers. The size is tested as well, since the scene may fill fewer
// than two entries of Characters.
void Game::CharacterShow(int i) {
  if (i != 0 && i != 1) {
    engine::log::info("game", "キャラクター番号が不正");
    return;
  }
  if (size_t(i) < Characters.size() && engine::alive(Characters[size_t(i)])) Characters[size_t(i)]->set_active(true);
}

void Game::CharacterHidden(int i) {
  if (i != 0 && i != 1) {
    engine::log::info("game", "キャラクター番号が不正");
    return;
  }
  if (size_t(i) < Characters.size() && engine::alive(Characters[size_t(i)])) Characters[size_t(i)]->set_active(false);
}

// Reads the object's own active flag, so a character under a hidden parent can still count as
// shown. A bad index or a dead object gives false without a log line.
bool Game::GetCharacterState(int i) const {
  if (i < 0 || size_t(i) >= Characters.size() || !engine::alive(Characters[size_t(i)])) return false;
  return Characters[size_t(i)]->active_self();
}

void Game::SwichCheck() {
  engine::log::info("game", "is_cSwich == {}", is_cSwich);
  engine::log::info("game", "is_dSwich == {}", is_dSwich);
  engine::log::info("game", "is_bSwich == {}", is_bSwich);
  // The spotlight is on just when is_cSwich is true and is_bSwich false; is_bSwich true turns it
  // off whatever the other says. is_dSwich has no part in it.
  if (engine::alive(spotlight)) spotlight->set_active(!is_bSwich && is_cSwich);
}

void Game::on_application_pause(bool paused) { engine::log::info("game", "OnApplicationPause:{}", paused); }
void Game::on_application_quit() { engine::log::info("game", "OnApplicationQuit"); }

// The strings are the names under which scene data and calls by name find these members, so
// renaming a member in C++ must leave its string, odd spelling included, as it is.
void Game::bind(engine::Binder<Game>& b) {
  b.ref<&Game::gameController>("gameController")
      .ref<&Game::itemController>("itemController")
      .ref<&Game::hintController>("hintController")
      .ref<&Game::upwinController>("upwinController")
      .ref<&Game::upitemController>("upitemController")
      .ref<&Game::screenController>("screenController")
      .ref<&Game::serifController>("serifController")
      .ref<&Game::queryManager>("queryManager")
      .ref<&Game::StageQuery>("StageQuery")
      .ref<&Game::menu>("menu")
      .ref<&Game::Screen>("Screen")
      .ref<&Game::UpWindow>("UpWindow")
      .ref<&Game::UpItem>("UpItem")
      .ref<&Game::map>("map")
      .ref<&Game::Theme>("Theme")
      .ref<&Game::WaitAdView>("WaitAdView")
      .ref<&Game::spotlight>("spotlight")
      .ref<&Game::Characters>("Characters")
      .field<&Game::ads_kidou>("ads_kidou")
      .member<&Game::is_bSwich>("is_bSwich")
      .member<&Game::is_cSwich>("is_cSwich")
      .member<&Game::is_dSwich>("is_dSwich")
      .method<&Game::recieve_stagequery>("recieve_stagequery")
      .method<&Game::OnPageScrollComplete>("OnPageScrollComplete")
      .method<&Game::CharacterShow>("CharacterShow")
      .method<&Game::CharacterHidden>("CharacterHidden")
      .method<&Game::GetCharacterState>("GetCharacterState")
      .method<&Game::SwichCheck>("SwichCheck")
      .method<&Game::StartStage>("StartStage")
      .method<&Game::AttachStageScript>("AttachStageScript")
      .method<&Game::Setup>("Setup")
      .property<&Game::recieveStageQuery>("recieveStageQuery");
}

// ---------------------------------------------------------------- ProviderInstaller
void ProviderInstaller::InstallBindings() {
  auto& inj = engine::Injector::instance();
  const std::pair<const char*, engine::Object*> ids[] = {
      {"gameController", gameController}, {"itemController", itemController}, {"hintController", hintController},
      {"upwinController", upwinController}, {"upitemController", upitemController}, {"screenController", screenController},
      {"serifController", serifController}, {"Screen", Screen}, {"UpWindow", UpWindow}, {"UpItem", UpItem},
      {"DenyScreen", DenyScreen}, {"QueryManager", QueryManager}, {"MyFade", MyFade}, {"HttpCsvLoader", HttpCsvLoader},
      {"StageQuery", StageQuery}, {"UI", UI}, {"Game", Game}, {"Fade", Fade}, {"Confirm", Confirm},
      {"DateInputDialog", DateInputDialog}, {"RainObj", RainObj},
  };
  // An empty slot is skipped, so its id stays unbound instead of being bound to null.
  for (auto& [id, o] : ids)
    if (o) inj.bind(id, o);
  publish_services();
}

// Reuses a StageServices already on the object, so a second call refreshes that one instead of
// adding another. The scripts are looked up now, and a controller script added later is not seen
// until this runs again.
void ProviderInstaller::publish_services() {
  StageServices* s = obj().get_component<StageServices>();
  if (!s) s = obj().add_component<StageServices>();
  // The second argument is a null pointer used for its type alone: the lambda deduces from it
  // which script to look for and never reads through it.
  auto script = [](engine::Object* o, auto* typed) {
    using T = std::remove_pointer_t<decltype(typed)>;
    return engine::alive(o) ? o->get_component<T>() : nullptr;
  };
  s->gameController = script(gameController, static_cast<GameController*>(nullptr));
  s->itemController = script(itemController, static_cast<ItemController*>(nullptr));
  s->upwinController = script(upwinController, static_cast<UpwinController*>(nullptr));
  s->upitemController = script(upitemController, static_cast<UpitemController*>(nullptr));
  s->screenController = script(screenController, static_cast<ScreenController*>(nullptr));
  s->queryManager = script(QueryManager, static_cast<QueryManagerScript*>(nullptr));
  s->game = Game;
  // Bound as a plain Component pointer, unlike the ids above, which are bound to scene objects.
  engine::Injector::instance().bind("StageServices", static_cast<engine::Component*>(s));
}

void ProviderInstaller::bind(engine::Binder<ProviderInstaller>& b) {
  b.ref<&ProviderInstaller::gameController>("gameController")
      .ref<&ProviderInstaller::itemController>("itemController")
      .ref<&ProviderInstaller::hintController>("hintController")
      .ref<&ProviderInstaller::upwinController>("upwinController")
      .ref<&ProviderInstaller::upitemController>("upitemController")
      .ref<&ProviderInstaller::screenController>("screenController")
      .ref<&ProviderInstaller::serifController>("serifController")
      .ref<&ProviderInstaller::Screen>("Screen")
      .ref<&ProviderInstaller::UpWindow>("UpWindow")
      .ref<&ProviderInstaller::UpItem>("UpItem")
      .ref<&ProviderInstaller::DenyScreen>("DenyScreen")
      .ref<&ProviderInstaller::QueryManager>("QueryManager")
      .ref<&ProviderInstaller::MyFade>("MyFade")
      .ref<&ProviderInstaller::HttpCsvLoader>("HttpCsvLoader")
      .ref<&ProviderInstaller::StageQuery>("StageQuery")
      .ref<&ProviderInstaller::UI>("UI")
      .ref<&ProviderInstaller::Game>("Game")
      .ref<&ProviderInstaller::Fade>("Fade")
      .ref<&ProviderInstaller::Confirm>("Confirm")
      .ref<&ProviderInstaller::DateInputDialog>("DateInputDialog")
      .ref<&ProviderInstaller::RainObj>("RainObj")
      .method<&ProviderInstaller::InstallBindings>("InstallBindings");
}

// ---------------------------------------------------------------- StartBlocker
void StartBlocker::update() {
  // With no living chapter window the object goes after one second of added frame times, for
  // instance on the fourth update at 0.25 seconds each. The timer runs just in this branch, so if
  // the window disappears later, the second starts from then.
  if (!engine::alive(chapterWindow)) {
    timer += engine::Time::delta_time();
    if (timer >= 1.f) obj().destroy();
    return;
  }
  // The length is counted with utf8_length because a single kana takes three bytes in UTF-8 and a
  // byte count would pass too early. If the text object is gone while the window lives, the
  // blocker stays until the window goes too.
  if (engine::alive(text) && utf8_length(text->text) > 1) obj().destroy();
}

void StartBlocker::bind(engine::Binder<StartBlocker>& b) {
  b.ref<&StartBlocker::chapterWindow>("chapterWindow").ref<&StartBlocker::text>("text");
}

}  // namespace game
