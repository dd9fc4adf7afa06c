#pragma once
// What the stage-result window needs of the game controller, typed: the stage just cleared and
// the two ways on. The game controller implements it; the result window's scripts find it on
// "Controller/GameController" by type (a missing one is logged by name).
namespace game {

class StageResult {
 public:
  virtual ~StageResult() = default;
  virtual int cleared_stage() const = 0;
  virtual void NextStage() = 0;
  virtual void GoTitle() = 0;
};

}  // namespace game
