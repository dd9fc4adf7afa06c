#pragma once
// GameController: one stage from the player's side. It waits for the dialogue sheet, the hint
// sheet and the stage script, plays the chapter opening (the chapter window fades away, then the
// stage script's chapter-start event fires), relays conversation requests to the dialogue player
// and its progress back to the stage script as stage messages, shows the result window at stage
// clear and moves on, and opens and closes the menu and hint windows while switching banners.
// Bloker is its short-lived tap blocker; UIHeader wires the footer's menu and hint buttons.
//
// The menu ("Menu": MenuShow, MenuClose), hint ("HintController": HintLoad, CsVHintLoadedMake),
// tutorial ("Tutotial"), banner ("AdBanner") and stage ("StageCommon") scripts are reached by
// name: until they exist those calls are skipped.
#include "engine/core/event.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/scenes/result_link.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace game {

class FadeManager;
class ScreenController;
class StageManager;
class SerifEvents;
class HintController;
class Bloker;
class SoftKeyboard;

class GameController : public engine::Component, public StageResult {
 public:
  MZ_SCRIPT(GameController, engine::Component);
  engine::Object* Game_ = nullptr;
  HintController* hintController = nullptr;
  ScreenController* screenController = nullptr;
  engine::Object* serifController = nullptr;
  engine::Object* ChapterWindow = nullptr;
  engine::Object* ResultWindow = nullptr;
  engine::Object* ResultHeader = nullptr;
  engine::Object* ResultFooter = nullptr;
  engine::Object* MenuWindow = nullptr;
  engine::Object* HintWindow = nullptr;
  engine::Object* EventSystemObj = nullptr;
  std::vector<engine::Object*> MenuHiddenObjects;
  Bloker* bloker = nullptr;
  SoftKeyboard* softKeyboard = nullptr;  // the typed-word dialog (stage scripts ask through it)
  FadeManager* fademanager = nullptr;
  StageManager* stagemanager = nullptr;

  int StageNo = 0;
  std::string StageName;
  bool isHintComplete = false;
  bool isSerifComplete = false;
  bool isGameComplete = false;
  engine::Event<> ChapterStartEvent;
  std::vector<engine::Object*> ResultWindowParts;
  float fadeinterval = 1.f;
  bool isFading = false;
  engine::Event<> CompleteCoroutineHandler;
  // The window object the player is working in (cleared when an item is obtained).
  engine::Object* WindowActiveObj = nullptr;

  // Readiness.
  void CsvLoadFinish();
  void CSVLoadHintComplete();
  void initGameComplete();

  // Conversations.
  void SerifShow(const std::string& str);
  void SerifShowNow(int row);
  void SerifShowFinish(int row);
  void SerifCommonShow(const std::string& str);

  // Stage end and scene changes.
  void OnStageClearEvent();
  void NextStage() override;
  void GoTitle() override;
  int cleared_stage() const override { return StageNo; }
  void GoStageSelect();
  void NextEscapeStage();
  void NextMinigameStage();
  void OnShowResult(engine::Object* tassei);
  void StageClearUPWindowCloseEvent();
  void EscapeStageClearEvent();
  void MoveBtnHide();

  // Windows.
  void MenuWindowShow();
  void MenuWindowClose();
  void HintWindowShow();
  void HintWindowClose();
  void TutotialShow();
  void TutotialShow2();
  void TutotialShow3();

  // Timers, input, screen jumps.
  engine::Routine CoroutineTimer(float sec);
  engine::Routine EventSystemOff(float interval);
  static void OnPointterEvent(engine::Object* obj);
  engine::Routine AddEventWait();
  engine::Button* AddButton(engine::Object* obj);
  void LocationMove(const std::string& move);

  void ChapterAnimationStart();

  void start() override;
  static void bind(engine::Binder<GameController>& b);

 private:
  engine::Routine StartRoutine();
  engine::Routine _waitComplete();
  engine::Routine ChapterStart();
  engine::Routine ResultRoutine(float interval);
  engine::Routine NextBtnStep();
  void FadeCallBack();
  void ShowTassei();
  void set_menu_hidden(bool shown);
  void send_to_game(const char* message, int row);
  SerifEvents* serif_events() const;
  void tutorial(const char* call);
};

// A full-screen tap blocker that hides itself after `Limitsecound` seconds.
class Bloker : public engine::Component {
 public:
  MZ_SCRIPT(Bloker, engine::Component);
  float addTime = 0;
  float Limitsecound = 0.5f;
  void BlokerShow();
  void update() override;
  static void bind(engine::Binder<Bloker>& b);
};

// The footer's menu and hint buttons ("Holder/Foot/Menu", "Holder/Foot/Hint").
class UIHeader : public engine::Component {
 public:
  MZ_SCRIPT(UIHeader, engine::Component);
  engine::Button* MenuBtn = nullptr;
  engine::Button* HintBtn = nullptr;
  GameController* gameController = nullptr;
  void start() override;
  static void bind(engine::Binder<UIHeader>& b);
};

}  // namespace game
