#pragma once
// The stage-result window's scripts (stage scene). Nextbtn and Titlebtn wire their own button to
// the game controller (at "Controller/GameController", its StageResult side): a tap plays the
// button sound, makes the button non-interactable, so that a second tap does nothing, and calls
// NextStage or GoTitle. Stagenum shows the picture of the stage just cleared: entry
// StageNo - 1 of `stagenums` (content-relative image paths).
#include "engine/core/registry.hpp"
#include "game/scenes/result_link.hpp"

#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace game {

// What the two result buttons share: finding the controller and guarding the button.
class ResultButton : public engine::Component {
 public:
  engine::Button* myBtn = nullptr;
  StageResult* gameController = nullptr;  // found when the script starts

  void start() override;
  void OnTap();

 protected:
  virtual void call(StageResult& controller) const = 0;
};

class Nextbtn : public ResultButton {
 public:
  MZ_SCRIPT(Nextbtn, engine::Component);
  static void bind(engine::Binder<Nextbtn>& b);

 protected:
  void call(StageResult& controller) const override { controller.NextStage(); }
};

class Titlebtn : public ResultButton {
 public:
  MZ_SCRIPT(Titlebtn, engine::Component);
  static void bind(engine::Binder<Titlebtn>& b);

 protected:
  void call(StageResult& controller) const override { controller.GoTitle(); }
};

class Stagenum : public engine::Component {
 public:
  MZ_SCRIPT(Stagenum, engine::Component);
  std::vector<std::string> stagenums;
  // Read when the window shows: the stage scene sets StageNo after the window's scripts exist.
  void on_enable() override;
  static void bind(engine::Binder<Stagenum>& b);
};

}  // namespace game
