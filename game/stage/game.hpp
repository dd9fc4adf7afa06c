#pragma once
// Game: the root script of the stage scene, on the scene object "GAME". The same scene plays
// every stage: it asks the stage loader to rewind and replay the object states, waits for it,
// attaches the stage script ("Stage" + number), lets every area script load its rows and wire
// its objects, prepares the item close-up and shows the first section; afterwards it relays
// page changes to the up-window controller, the map label and the area and stage scripts.
// ProviderInstaller publishes the scene's controllers and key objects through the injector;
// StartBlocker keeps taps away until the opening of the stage is on screen.
//
// The stage loader (`StageQuery`, which answers recieve_stagequery), the dialogue player and
// the stage script (a StageCommon) are reached by type; a missing one is logged by name.
#include "engine/core/injector.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upwin_controller.hpp"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace game {

class GameController;
class ItemController;
class UpitemController;
class QueryManagerScript;
class SerifEvents;
class StageCommon;
class Stage_query;

class Game : public engine::Component, public ScreenDelegate, public UpwinDelegate {
 public:
  MZ_SCRIPT(Game, engine::Component);
  GameController* gameController = nullptr;
  ItemController* itemController = nullptr;
  engine::Object* hintController = nullptr;
  UpwinController* upwinController = nullptr;
  UpitemController* upitemController = nullptr;
  ScreenController* screenController = nullptr;
  engine::Object* serifController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  Stage_query* StageQuery = nullptr;
  engine::Object* menu = nullptr;
  engine::Object* Screen = nullptr;
  engine::Object* UpWindow = nullptr;
  engine::Object* UpItem = nullptr;
  engine::Object* map = nullptr;
  engine::Object* Theme = nullptr;
  engine::Object* WaitAdView = nullptr;
  engine::Object* spotlight = nullptr;
  std::vector<engine::Object*> Characters;

  bool recieveStageQuery = false;
  int ads_kidou = 9;
  bool is_bSwich = false;
  bool is_cSwich = false;
  bool is_dSwich = false;

  static std::string GetTheme(int StNo);

  void StartStage(int stagenum);
  void AttachStageScript(int stagenum);
  void Setup();
  void recieve_stagequery();
  void OnPageScrollComplete(int index);
  void CharacterShow(int i);
  void CharacterHidden(int i);
  bool GetCharacterState(int i) const;
  void SwichCheck();

  // ScreenDelegate
  void OnBeginTransMove(ScreenController* controller, int index) override;
  void OnEndTransMove(ScreenController* controller, int index) override;
  void OnCompleteMove(ScreenController* controller, int index) override;
  bool OnShouldMoveNext(ScreenController* controller, int index) override;
  bool OnShouldMovePrev(ScreenController* controller, int index) override;
  // UpwinDelegate (hooks; nothing to do here)
  void OnBeginPush(UpwinController*) override {}
  void OnCompletePush(UpwinController*) override {}
  void OnFailedPush(UpwinController*) override {}
  void OnBeginPop(UpwinController*) override {}
  void OnCompletePop(UpwinController*) override {}
  void OnFailedPop(UpwinController*) override {}

  void start() override;
  void on_application_pause(bool paused) override;
  void on_application_quit() override;
  static void bind(engine::Binder<Game>& b);

 private:
  engine::Routine WaitStageQuery(int stagenum, std::function<void(int)> action);
  // The stage script of the stage being played, on "GAME" (null when there is none).
  StageCommon* stage_script() const;
  // The dialogue player on serifController (null, logged, when there is none).
  SerifEvents* serif_events() const;
  void set_label(engine::Object* label, const std::string& text);
};

class ProviderInstaller : public engine::Installer {
 public:
  MZ_SCRIPT(ProviderInstaller, engine::Component);
  engine::Object* gameController = nullptr;
  engine::Object* itemController = nullptr;
  engine::Object* hintController = nullptr;
  engine::Object* upwinController = nullptr;
  engine::Object* upitemController = nullptr;
  engine::Object* screenController = nullptr;
  engine::Object* serifController = nullptr;
  engine::Object* Screen = nullptr;
  engine::Object* UpWindow = nullptr;
  engine::Object* UpItem = nullptr;
  engine::Object* DenyScreen = nullptr;
  engine::Object* QueryManager = nullptr;
  engine::Object* MyFade = nullptr;
  engine::Object* HttpCsvLoader = nullptr;
  engine::Object* StageQuery = nullptr;
  engine::Object* UI = nullptr;
  engine::Object* Game = nullptr;
  engine::Object* Fade = nullptr;
  engine::Object* Confirm = nullptr;
  engine::Object* DateInputDialog = nullptr;
  engine::Object* RainObj = nullptr;

  // Binds every id above (ids of missing objects stay unbound).
  void InstallBindings();
  void install_bindings() override { InstallBindings(); }
  // Makes the scene's StageServices from the controllers above and binds it.
  void publish_services();
  static void bind(engine::Binder<ProviderInstaller>& b);
};

class StartBlocker : public engine::Component {
 public:
  MZ_SCRIPT(StartBlocker, engine::Component);
  engine::Object* chapterWindow = nullptr;
  engine::Text* text = nullptr;
  float timer = 0;
  void update() override;
  static void bind(engine::Binder<StartBlocker>& b);
};

}  // namespace game
