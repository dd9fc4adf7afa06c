#pragma once
// Opening: the prologue in "OpeningScene", a list of text pages advanced by taps, after which the
// story enters stage 1. The music starts at once and the first page shows two seconds later; a
// tap on the panel turns the page; after the last page (or on Skip) the opening is recorded as
// seen (preference "OPENINGFLAG" = "YES") and the stage scene "Game" loads with stage 1.
//
// Scene content: serifArea (the panel, hidden until the first page), textLabel, textBtn (the
// panel-wide button, wired here), textList (the pages), and optionally `pictures`: one picture per
// page (the last one stays for any pages after it), cross-faded as the pages turn.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class Opening : public engine::Component {
 public:
  MZ_SCRIPT(Opening, engine::Component);
  engine::Object* serifArea = nullptr;
  engine::Text* textLabel = nullptr;
  engine::Button* textBtn = nullptr;
  std::vector<std::string> textList;
  int textPointer = 0;
  std::vector<engine::Object*> pictures;
  engine::Object* SkipBtn = nullptr;  // hidden once the opening ends

  void OnTextButton();
  // Ends the opening at once (a scene animation or the skip button may call it).
  void TextEndEvent();
  // The skip button: the button sound, then the end.
  void Skip();
  void GameStart();

  bool game_started() const { return started_; }

  void awake() override;
  void start() override;
  static void bind(engine::Binder<Opening>& b);

 private:
  engine::Routine StartRoutine();
  void ShowPage();
  void ShowPicture(int page, bool at_once);
  void EndText();
  bool started_ = false;
  int picture_shown_ = -1;
};

}  // namespace game
