#pragma once
// Stage2 ("トマトを手に入れよう"): the second day at grandmother's. The tomato in the garden is
// ripe and the children want it, but mother says Sota must first write today's page of his
// morning-glory diary (朝顔の 観察日記). His pencil is in his treasure box in the living room,
// whose key went through the wash in his shorts pocket: found on the washing line, the key opens
// the box; with the pencil Sota draws the page, then fills in its two locks: the date (from the
// calendar: today is ringed) and the number of flowers of each colour (counted at the morning
// glories). With the page done mother tells how to open the scissors case (father's birthday,
// marked on the calendar); the scissors cut the tomato off its vine, and that clears the stage.
//
// Events: GetDiary (named in the sheet: mother hands over the diary), ClearDiaryDate /
// FaildDiaryDate and ClearDiaryPicture / FaildDiaryPicture (the diary's two locks, on every turn
// of their wheels), CheckDiaryEvent (named in the sheet: the diary sequence unconditionally).
// The diary sequence starts when the second lock is solved while the first still is; it runs
// once per stage entry.
#include "game/stages/stage_common.hpp"

namespace game {

class Stage2 : public StageCommon {
 public:
  MZ_SCRIPT(Stage2, StageCommon);
  // Mother has been spoken to (her first words of this stage entry are said).
  bool checkMama = false;
  // The diary's date lock / picture lock is solved right now (a turn away unsolves it).
  bool checkDiaryDate = false;
  bool checkDiaryPicture = false;
  // The wheels of the two locks, handed over when each is solved; they stop taking taps once
  // the page is done.
  engine::Object* input_date_01 = nullptr;
  engine::Object* input_date_02 = nullptr;
  engine::Object* input_picture_01 = nullptr;
  engine::Object* input_picture_02 = nullptr;
  engine::Object* input_picture_03 = nullptr;

  void OnStart() override;
  int KaishiSection() override { return 1; }
  int KaishiPosition() override { return 0; }
  std::string FireKey() override { return "STAGE2 CLEAR"; }
  std::vector<ItemEnableConfig> RegisterItems() override;

  void GameStartEvet();
  void GetDiary();
  void ClearDiaryDate(engine::Object* input01, engine::Object* input02);
  void FaildDiaryDate();
  void ClearDiaryPicture(engine::Object* input01, engine::Object* input02, engine::Object* input03);
  void FaildDiaryPicture();
  void CheckDiaryEvent();
  // The diary sequence has started in this stage entry.
  bool DiaryDone() const { return diary_started_; }

  static void bind(engine::Binder<Stage2>& b);

 private:
  void start_diary_sequence();
  engine::Routine DiaryRoutine();
  bool diary_started_ = false;
};

}  // namespace game
