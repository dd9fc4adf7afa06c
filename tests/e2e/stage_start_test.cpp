// The stage scene's start: the stage root's sequence, the theme and music, the readiness check
// and the chapter opening, the start blocker.
#include "support/stage_scene.hpp"

#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"

namespace stage_testing {
namespace {

class StageStart : public StageScene {};

TEST_F(StageStart, SetsUpTheAreasAndShowsSectionZeroOnly) {
  start_stage(1);
  EXPECT_TRUE(logged("Game Start"));
  // Set-up reloaded the pages at section 0: only A is a page, the rest wait in Evacuation.
  EXPECT_EQ(children_of(kContent), (std::vector<std::string>{"A"}));
  EXPECT_EQ(children_of("/Canvas/Screen/Evacuation").size(), 7u);
  // Every area loaded its rows and wired its objects.
  EXPECT_FALSE(area("A")->sourceStore.empty());
  EXPECT_NE(find("/Canvas/Screen/Evacuation/B/b_calendar")->get_component<engine::PointerTrigger>(), nullptr);
  EXPECT_TRUE(logged("ads_kidou === 9"));
}

}  // namespace
}  // namespace stage_testing
