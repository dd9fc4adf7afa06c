/*
 * Gives the stages their shared set-up, page handling, bell sound and scene lookups. start
 * prepares the dialogue player, applies the item lists and ends in the stage's own OnStart.
 * ScreenOffset loads the start section and asks for its first page; while IsStageKaishi is set,
 * OnPageScrollComplete uses up one page report to move to the start row, then passes later reports
 * to the stage. OnMovedScreen and BellLoop share IsBellSound. The item and window helpers skip
 * whatever they cannot find.
 */
#include "game/stages/stage_common.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/main_resources.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/sound/sound_manager.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/serif_link.hpp"
#include "game/story/serif_controller.hpp"
#include "game/stage/stage_services.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"

namespace game {

namespace {
// Relies on WinType counting up from A = 0: a value of 2 gives 'C', hence the holder name "WinC"
// in GetWin2.
char letter(StageCommon::WinType t) { return char('A' + int(t)); }
}  // namespace

// ---------------------------------------------------------------- StageCommon
void StageCommon::start() {
  SerifEvents* serif = nullptr;
  // The player is found by its interface, not its class. A failed cast sets serif back to null, so
  // after the loop it is either the first match or null.
  if (engine::alive(serifController))
    for (auto& c : serifController->components())
      if ((serif = dynamic_cast<SerifEvents*>(c.get()))) break;
  if (serif) serif->PrepareHidden();
  else engine::log::warn("game", "StageCommon: no dialogue player (SerifController) on serifController");
  // Applied before the stage's own list, so RegisterItems has the last word on "next". In stage 1
  // the object keeps the state the scene gave it.
  if (engine::alive(gameController) && gameController->StageNo > 1) SetItemEnable({{WinType::A, "next", "", true}});
  SetItemEnable(RegisterItems());
  OnStart();
}

void StageCommon::EscapeClearEvent() {
  FireKey();
  OnClearEvent();
}

void StageCommon::ScreenOffset() {
  if (!engine::alive(screenController)) return;
  screenController->ScrollSnapReload(KaishiSection());
  // Re-reading the pages reports no page: report the first page of the start area here, so
  // that the stage's first page change happens (and, from it, the move to the start screen).
  screenController->MoveRow(0);
}

void StageCommon::OnPageScrollComplete(int index) {
  if (IsStageKaishi) {
    // Cleared before MoveRow, so that the page report this move causes goes to the stage instead
    // of starting the move again. Stage 4, for example, starts in section 2: the report for row 0
    // is used up here and leads to row 1.
    IsStageKaishi = false;
    if (engine::alive(screenController)) screenController->MoveRow(KaishiPosition());
    return;
  }
  OnPageScrollCompleteWithStage(index);
}

// The wind chime rings now and then while the player is in the living room (area A).
void StageCommon::OnMovedScreen(int type) {
  // The old loop is stopped before a new one may start; otherwise coming back to area A would
  // leave two loops ringing.
  IsBellSound = false;
  stop_routine("BellLoop");
  SoundManager::Instance()->stopSE("bell");
  if (type == int(WinType::A)) {
    IsBellSound = true;
    start_routine(BellLoop(), "BellLoop");
  }
}

engine::Routine StageCommon::BellLoop() {
  std::uniform_real_distribution<float> pause(3.f, 5.f);
  while (IsBellSound) {
    co_await engine::wait_seconds(pause(random_));
    // The flag may have been cleared during the pause, and then the bell must stay silent.
    if (!IsBellSound) break;
    SoundManager::Instance()->playSE("bell");
    // With the random pause of 3 to 5 seconds, rings come about 7 to 9 seconds apart; the first
    // comes 3 to 5 seconds after entering.
    co_await engine::wait_seconds(4.f);
  }
}

std::string StageCommon::GetScreenId(int Index) {
  if (!engine::alive(screenController)) return {};
  // Index counts within the current section, so the same number can name another screen once the
  // section changes. No rule gives an empty string.
  const ScreenRule* r = screenController->rule_at(screenController->currentSection, Index);
  return r ? r->screen : std::string();
}

engine::Object* StageCommon::ReferenceScreen(WinType type) { return services ? services->screen(type) : nullptr; }

engine::Object* StageCommon::GetWin2(WinType Type, const std::string& ParentName) {
  if (!engine::alive(upwinController)) return nullptr;
  // A closed window hangs under the holder of its screen, an open one under Show, so both places
  // are searched. Under Show only the name counts, not Type.
  if (engine::Object** root = upwinController->member(std::string("Win") + letter(Type)); root && engine::alive(*root))
    if (engine::Object* w = (*root)->find_child(ParentName)) return w;
  if (engine::alive(upwinController->Show)) return upwinController->Show->find_child(ParentName);
  return nullptr;
}

void StageCommon::SetItemEnable(const std::vector<ItemEnableConfig>& Items) {
  // Entries apply in order, so a later one for the same object wins. ParentName is not read here;
  // it matters only to SetItemEnableForWin.
  for (const auto& item : Items) {
    engine::Object* screen = ReferenceScreen(item.Type);
    if (engine::Object* o = screen ? screen->find_child(item.Name) : nullptr) o->set_active(item.Active);
  }
}

void StageCommon::SetItemEnableForWin(const std::vector<ItemEnableConfig>& Items) {
  for (const auto& item : Items) {
    // ParentName is the window and Name the object inside it: Stage2 passes "w_a_calendar" and
    // "st02_calendar_marks". GetWin2 finds the window open or closed.
    engine::Object* win = GetWin2(item.Type, item.ParentName);
    if (engine::Object* o = win ? win->find_child(item.Name) : nullptr) o->set_active(item.Active);
  }
}

void StageCommon::SafetyItemUse(const std::string& itemName) {
  if (services) services->take_out(itemName);
}

void StageCommon::UseDependItem(const std::string& name) {
  if (services) services->use_item(name);
}

void StageCommon::set_back_shown(bool on) {
  // Nothing counts nested calls: the last one decides, so a routine that hides Back has to show it
  // again itself.
  if (engine::alive(upwinController) && engine::alive(upwinController->Back)) upwinController->Back->set_active(on);
}

void StageCommon::set_tap_area_shown(bool on) {
  auto* serif = engine::alive(serifController) ? serifController->get_component<SerifController>() : nullptr;
  if (!serif) return;
  // The arrow goes together with the tap area, so no hint to continue remains while taps cannot
  // advance the text.
  for (engine::Object* o : {serif->tapArea, serif->arrow})
    if (engine::alive(o)) o->set_active(on);
}

void StageCommon::bind(engine::Binder<StageCommon>& b) {
  b.inject<&StageCommon::services>("StageServices")
      .after_inject(&take_controllers<StageCommon>)
      .inject<&StageCommon::serifController>("serifController")
      .inject<&StageCommon::DenyScreen>("DenyScreen")
      .inject<&StageCommon::Fade>("Fade")
      .method<&StageCommon::SerifShowFinishrow>("SerifShowFinishrow")
      .method<&StageCommon::SerifShowNowrow>("SerifShowNowrow")
      .method<&StageCommon::SerifAreaCloseEvent>("SerifAreaCloseEvent")
      .method<&StageCommon::EscapeClearEvent>("EscapeClearEvent")
      .method<&StageCommon::ScreenOffset>("ScreenOffset")
      .method<&StageCommon::OnPageScrollComplete>("OnPageScrollComplete")
      .method<&StageCommon::OnMovedScreen>("OnMovedScreen")
      .method<&StageCommon::OnShouldMoveNext>("OnShouldMoveNext")
      .method<&StageCommon::OnShouldMovePrev>("OnShouldMovePrev")
      .method<&StageCommon::OnShouldMoveFront>("OnShouldMoveFront")
      .method<&StageCommon::GetScreenId>("GetScreenId")
      .method<&StageCommon::UseDependItem>("UseDependItem")
      .method<&StageCommon::SafetyItemUse>("SafetyItemUse")
      .property<&StageCommon::IsStageKaishi>("IsStageKaishi")
      .member<&StageCommon::IsBellSound>("IsBellSound");
}

}  // namespace game
