// The hint window on the shipped sheets, opened from the footer's hint button: the current
// checkpoint's row, unlocked by watching the placeholder ad to its end (the sound muted while it
// plays), and the next checkpoint's row once the puzzle is solved.
#include "story_scene.hpp"

#include "game/sound/sound_manager.hpp"

namespace story_testing {
namespace {

class StoryHint : public StoryScene {
 protected:
  std::string page() const { return text_of(std::string(kHint) + "/Card/Front/ContentScrollRect/Content"); }
};

TEST_F(StoryHint, TheFootersHintButtonShowsTheCurrentCheckpointUnlockedByAnAd) {
  ASSERT_TRUE(tap("/Canvas/UI/UIHeader/Holder/Foot/Hint"));
  frames(1);
  ASSERT_TRUE(shown(kHint));
  const int n = qm()->GetNoClearHintno(1);
  EXPECT_EQ(page(), hint_row_text(n));
  EXPECT_TRUE(shown(std::string(kHint) + "/Card/box"));
  EXPECT_EQ(qm()->GetProgressHint(n), 9);

  ASSERT_TRUE(tap(std::string(kHint) + "/Card/box/MiruBtn"));
  settle_ads();
  ASSERT_TRUE(shown("/AdOverlay"));
  EXPECT_TRUE(game::SoundManager::Instance()->isPause) << "muted while the ad plays";
  advance(5.2f);
  ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
  settle_ads();
  frames(2);
  EXPECT_FALSE(game::SoundManager::Instance()->isPause) << "the player's setting (sound on) is back";
  EXPECT_FALSE(shown(std::string(kHint) + "/Card/box"));
  EXPECT_TRUE(shown(std::string(kHint) + "/Card/Front"));
  EXPECT_EQ(qm()->GetProgressHint(n), 1);

  // Solving the puzzle: the next opening shows the next checkpoint's row.
  ASSERT_TRUE(tap(std::string(kHint) + "/Card/CloseBtn"));
  EXPECT_FALSE(shown(kHint));
  solve_current_checkpoint(1);
  const int next = qm()->GetNoClearHintno(1);
  ASSERT_NE(next, n);
  ASSERT_TRUE(tap("/Canvas/UI/UIHeader/Holder/Foot/Hint"));
  frames(1);
  EXPECT_EQ(page(), hint_row_text(next));
}

}  // namespace
}  // namespace story_testing
