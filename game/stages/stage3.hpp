#pragma once
// Stage3 ("ラジオ体操の準備"): an early morning on the stone steps. The caretaker gets the radio
// exercises ready and asks the children the exercises' watchword first. The butterflies that
// rise from the curve mirror on the steps fly off to grandmother's morning glories, where their
// wings spell the word (あさひ). Told it, the caretaker asks them to line up the paper cups for the
// barley tea at the bottle on the vacant lot, in the order the radio-exercise card shows. The
// card is locked in the living-room shelf: its key is in the drawstring bag on the lot, whose
// code only the ants in the garden show, through the magnifier from father's toolbox (its code
// is the poster's numbers). Cups in order, the caretaker's thanks clear the stage.
//
// Events: InputWord (named in the sheet: the watchword question), ButterflyEvent (the mirror
// window, after the player has looked into it for a while).
#include "game/stages/stage_common.hpp"

namespace game {

class Stage3 : public StageCommon {
 public:
  MZ_SCRIPT(Stage3, StageCommon);
  // The watchword, three kana of the soft keyboard's default keys.
  static constexpr const char* kWatchword = "あさひ";
  static constexpr const char* kQuestion = "合言葉は？";

  // The butterflies have been seen flying off from the mirror.
  bool checkButterfly = false;
  // The cups stand in order at the bottle.
  bool useCup = false;

  void OnStart() override;
  int KaishiSection() override { return 2; }
  int KaishiPosition() override { return 0; }
  std::string FireKey() override { return "STAGE3 CLEAR"; }
  std::vector<ItemEnableConfig> RegisterItems() override;

  void GameStartEvet();
  void InputWord();
  void InputClear();
  void InputFaild();
  // The mirror's butterflies: they rise in the window, the windows close, and one flies across the
  // steps while its conversation runs.
  void ButterflyEvent(engine::Object* butterflies, engine::Object* cButterfly);

  static void bind(engine::Binder<Stage3>& b);

 private:
  engine::Routine ButterflyRoutine(engine::Object* butterflies, engine::Object* cButterfly);
  engine::Routine ButterflySecond(engine::Object* cButterfly);
};

}  // namespace game
