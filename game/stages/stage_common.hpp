#pragma once
// StageCommon: the base of the stage scripts Stage1 … Stage12, attached to "GAME" when a stage
// starts. It turns the stage messages of the dialogue ("SerifShowFinishrow", "SerifShowNowrow",
// "SerifAreaCloseEvent", "EscapeClearEvent") into virtual hooks, puts the screens at the stage's
// start area and screen, rings the wind chime while the player is in the living room, and offers
// the stage scripts look-ups of screens, windows and the inventory.
//
// The stage loader (Stage_query) is in stage_query.hpp.
//
// Main thread only.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/data/csv_reader.hpp"
#include "game/objects/item_common.hpp"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace game {

class GameController;
class UpwinController;
class UpitemController;
class ScreenController;
class ItemController;
class QueryManagerScript;
class Fade;
class StageServices;

class StageCommon : public engine::Component {
 public:
  MZ_SCRIPT(StageCommon, engine::Component);
  using WinType = item_common::WinType;

  // An object of an area screen (or of a close-up window) to switch on or off at start.
  struct ItemEnableConfig {
    WinType Type = WinType::A;
    std::string Name;
    std::string ParentName;
    bool Active = true;
  };

  StageServices* services = nullptr;  // the stage's shared look-ups (StageServices)
  GameController* gameController = nullptr;
  engine::Object* serifController = nullptr;
  UpwinController* upwinController = nullptr;
  UpitemController* upitemController = nullptr;
  ScreenController* screenController = nullptr;
  engine::Object* DenyScreen = nullptr;
  ItemController* itemController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  game::Fade* Fade = nullptr;

  bool IsStageKaishi = true;
  bool IsBellSound = false;

  // The stage's own part.
  virtual void OnStart() = 0;
  virtual int KaishiSection() = 0;
  virtual int KaishiPosition() = 0;
  virtual std::string FireKey() = 0;
  virtual void OnClearEvent() {}
  virtual void OnSerifFinish(int /*Row*/) {}
  virtual void OnSerifCurrent(int /*Row*/) {}
  virtual void OnSerifClose() {}
  virtual void OnPageScrollCompleteWithStage(int /*Index*/) {}
  virtual void OnMovedScreen(int type);
  virtual bool OnShouldMoveNext(ScreenController* /*Controller*/, int /*Index*/) { return true; }
  virtual bool OnShouldMovePrev(ScreenController* /*Controller*/, int /*Index*/) { return true; }
  virtual bool OnShouldMoveFront(const std::string& /*ScreenId*/) { return true; }
  virtual std::vector<ItemEnableConfig> RegisterItems() { return {}; }

  // Stage messages.
  void SerifShowFinishrow(int row) { OnSerifFinish(row); }
  void SerifShowNowrow(int row) { OnSerifCurrent(row); }
  void SerifAreaCloseEvent() { OnSerifClose(); }
  void EscapeClearEvent();

  // Called by the stage root.
  void ScreenOffset();
  void OnPageScrollComplete(int index);

  // Services.
  // The screen id of the rule at (current section, Index); "" when there is none.
  std::string GetScreenId(int Index);
  engine::Object* ReferenceScreen(WinType type);
  engine::Object* GetWin2(WinType Type, const std::string& ParentName);
  void SetItemEnable(const std::vector<ItemEnableConfig>& Items);
  void SetItemEnableForWin(const std::vector<ItemEnableConfig>& Items);
  void SafetyItemUse(const std::string& itemName);
  void UseDependItem(const std::string& name);
  std::vector<ItemEnableConfig> ExternRegisterItems() { return RegisterItems(); }

  void start() override;
  static void bind(engine::Binder<StageCommon>& b);

 protected:
  // Conversation and window steps of the stage events.
  void set_back_shown(bool on);
  void set_tap_area_shown(bool on);
  engine::Routine BellLoop();

 private:
  std::mt19937 random_{20240801u};
};

}  // namespace game
