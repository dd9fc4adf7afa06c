#pragma once
// Stage4 ("野球道具を見つけよう"): Ichiro left his bat case on the far bank of the stream by the
// vacant lot, and the plank bridge has broken. Father will mend it, but first a parcel of
// vegetables arrives by courier: the children open grandmother's toolbox (its three-digit code is
// grandmother's birthday), cut the parcel open with the scissors, take half of the vegetables to
// the aunt at the shop (who gives them a coin and points to Ichiro's card on the ice case), bring
// the planks father has cut meanwhile to the stream, nail them with the hammer and nails from the
// toolbox, cross, and open the bat case with the code on Ichiro's card; the bat ends the stage.
//
// papaEvent, the father / courier thread: 0 at the start; 1 once the courier has left
// (PapaEvent03); 2 when the living room next shows the parcel; 3 once the aunt has the
// vegetables; 4 when the garden next shows father with the cut planks.
//
// Events: PapaEvent01 (father, first tap), PapaEvent02 / PapaEvent03 (the sheet: the courier
// comes and goes), ClearToolboxLock (the toolbox lock), PackageEvent01 (the parcel is cut
// open), GetVefetable, GetWood, GetCoin (the sheet), PapaEvent04 (father with the planks),
// PapaEvent05 (the bridge is nailed; also named by the sheet).
#include "game/stages/stage_common.hpp"

namespace game {

class w_a_toolbox;

class Stage4 : public StageCommon {
 public:
  MZ_SCRIPT(Stage4, StageCommon);
  engine::Object* courier = nullptr;
  engine::Object* papa02 = nullptr;
  engine::Object* item_wood = nullptr;
  int papaEvent = 0;

  void OnStart() override;
  int KaishiSection() override { return 2; }
  int KaishiPosition() override { return 1; }
  std::string FireKey() override { return "STAGE4 CLEAR"; }
  std::vector<ItemEnableConfig> RegisterItems() override;

  void GameStartEvet();
  void PapaEvent01(engine::Object* courierObject);
  void PapaEvent02();
  void PapaEvent03();
  void ClearToolboxLock(w_a_toolbox* toolbox);
  void PackageEvent01();
  void GetVefetable();
  void PapaEvent04(engine::Object* papaObject, engine::Object* woodObject);
  void GetWood();
  void PapaEvent05();
  void GetCoin();

  static void bind(engine::Binder<Stage4>& b);

 private:
  engine::Routine CourierRoutine(const char* clip, bool leaving);
  engine::Routine ToolboxRoutine();
  engine::Routine BridgeRoutine();
  void give(const std::string& item, bool openWin);
  // The courier's walk: its parent holds the picture that comes and goes.
  engine::Object* courier_parent() const;
};

}  // namespace game
