#pragma once
// Menu: the stage scene's menu window. It gathers what lies outside play: start the stage again
// (after its confirmation `HajimekaraWindow`), the hints, the tutorial, the stage select, the
// title, the sound switch and the messenger link window. The game controller opens and closes
// it (MenuWindowShow / MenuWindowClose), hiding what the menu covers and swapping the banners.
//
// The retry confirmation: the menu's retry button shows HajimekaraWindow; its OK button is both
// `RetryOK` (guarded against a second tap) and `RetryBtn` (reloads "Game" for the same stage).
// Banner calls go by name to "AdBanner" and are skipped while there is none.
#include "engine/core/registry.hpp"

#include <functional>

namespace engine {
class Button;
}

namespace game {

class GameController;
class QueryManagerScript;

// The sound switch shared by the menu's two sound buttons and the M key: reads "MUTESETTING"
// (default "OFF"), suspends or resumes the sound manager, stores the new value and saves the
// preference store at once. Returns true when the sound is now muted.
bool ToggleSoundSetting();
// Whether the stored setting says muted.
bool SoundMuted();

class Menu : public engine::Component {
 public:
  MZ_SCRIPT(Menu, engine::Component);
  engine::Button* TitleBtn = nullptr;
  engine::Button* RetryBtn = nullptr;
  engine::Button* HintBtn = nullptr;
  engine::Button* CloseBtn = nullptr;
  engine::Button* GameBtn = nullptr;
  engine::Button* LineBtn = nullptr;
  engine::Button* ThutorialBtn = nullptr;
  engine::Button* StageselectBtn = nullptr;
  engine::Object* HajimekaraWindow = nullptr;
  engine::Button* RetryOK = nullptr;
  engine::Button* RetryNG = nullptr;
  engine::Object* LineWindow = nullptr;
  // Found when the script starts.
  GameController* gameController = nullptr;
  QueryManagerScript* querymanager = nullptr;
  engine::Button* SoundonBtn = nullptr;
  engine::Button* SoundoffBtn = nullptr;

  void MenuShow();
  void MenuClose();
  void TutotialShow();
  void SoundKirikae();
  // Scene bindings of the confirmation and the messenger window.
  void HajimekaraWindowShow();
  void LineWindowClose();
  void LineLinkOpen();

  void awake() override;
  void on_enable() override;
  static void bind(engine::Binder<Menu>& b);

 private:
  void wire(engine::Button* b, const char* tag, std::function<void()> fn);
  void show_sound_state();
  bool wired_ = false;
};

}  // namespace game
