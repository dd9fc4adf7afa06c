#pragma once
// Stage1 ("扇風機をつけよう"): a hot afternoon in grandmother's living room. The children set the
// low table for lunch (tea at four places, each pair of chopsticks at its owner's place), eat,
// learn where the fan's cable is kept, open its box and switch the fan on; the last
// conversation clears the stage.
//
// Events: CheckLunchEvent (the table is set), LunchEvent01 (named in the sheet: the lunch
// window opens), LunchEvent02 (the meal is eaten). The fan's switch raises the tap blocker
// while the windows close; it comes down when the conversation that follows closes its panel.
#include "game/stages/stage_common.hpp"

namespace game {

class Stage1 : public StageCommon {
 public:
  MZ_SCRIPT(Stage1, StageCommon);
  // The lunch box (the teapot's lid) has been opened.
  bool openPod = false;

  void OnStart() override;
  int KaishiSection() override { return 0; }
  int KaishiPosition() override { return 0; }
  std::string FireKey() override { return "STAGE1 CLEAR"; }
  void OnSerifFinish(int Row) override;
  void OnSerifClose() override;
  std::vector<ItemEnableConfig> RegisterItems() override;

  void GameStartEvet();
  void CheckLunchEvent();
  void LunchEvent01();
  void LunchEvent02();

  static void bind(engine::Binder<Stage1>& b);

 private:
  engine::Routine CheckLunchRoutine();
  // Lowers the blocker the fan's switch left up, once the fan runs.
  void release_fan_blocker();
};

}  // namespace game
