#pragma once
// StageManager: the scene-surviving single instance whose `stageno` (1-based; 0 until chosen)
// carries the chosen stage from the stage select or the opening into the stage scene "Game" and
// on to the next stage.
#include "engine/core/registry.hpp"
#include "engine/core/singleton.hpp"

#include <set>
#include <string>

namespace game {

class StageManager : public engine::Component {
 public:
  MZ_SCRIPT(StageManager, engine::Component);
  int stageno = 0;
  // A short line for the stage select to show when it opens (then cleared), e.g. why the story
  // stopped there.
  std::string notice;

  // Whether stage n (1-based) can be played: its stage script "Stage" + n is registered and the
  // checkpoint sheet "PROGRESS" of the resource bundle has rows for it. Decided from what ships,
  // so a stage counts as built the moment its script and rows land.
  static bool IsBuilt(int stage);
  // The highest built stage, 0 when none is.
  static int LastBuilt();

  // Tests choose the built stages while one of these lives (content ships only some stages).
  class BuiltStagesForTests {
   public:
    explicit BuiltStagesForTests(std::set<int> stages);
    ~BuiltStagesForTests();
    BuiltStagesForTests(const BuiltStagesForTests&) = delete;
    BuiltStagesForTests& operator=(const BuiltStagesForTests&) = delete;
  };

  static StageManager* Instance() { return engine::Singleton<StageManager>::Instance(); }
  // The instance when one exists (placed in a scene or made earlier); never creates one.
  static StageManager* Find();

  void awake() override;
  void on_destroy() override;
  static void bind(engine::Binder<StageManager>& b);
};

// The scene names of the game.
namespace scene_names {
inline constexpr const char* Title = "TitleScene";
inline constexpr const char* Opening = "OpeningScene";
inline constexpr const char* StageSelect = "StageSelectScene";
inline constexpr const char* Game = "Game";
inline constexpr const char* Ending = "EndingScene";
}  // namespace scene_names

}  // namespace game
