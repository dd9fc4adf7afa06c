// Scene changes through the fade manager on the real stage scene: the cover's timing, the scene
// load, and when an interstitial is offered.
#include "support/stage_scene.hpp"

#include "engine/core/scene.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/stage_manager.hpp"

namespace stage_testing {
namespace {

// An empty fixture: it gives these tests a suite name of their own, while setup and helpers come
// from StageScene.
class SceneFades : public StageScene {};

TEST_F(SceneFades, LoadSceneCoversUncoversAndReloads) {
  start_stage(3);  // past the chapter card, whose own fade shares the manager's state
  // Kept as an address to compare with later. After the load, /GAME is a different object, so this
  // pointer must not be dereferenced from then on.
  engine::Object* old_root = find("/GAME");
  game::FadeManager* fm = game::FadeManager::Instance();
  fm->LoadScene("Game", 4.f);
  EXPECT_TRUE(logged("LoadSceneLoadScene"));
  EXPECT_EQ(fm->OldScene, "Game");
  // Two of the four seconds have passed, so the alpha is near 2/4 = 0.5. The tolerance of 0.03
  // allows about 0.12 s of drift from whole frames.
  advance(2.f);
  EXPECT_NEAR(fm->fadeAlpha, 0.5f, 0.03f) << "four seconds to cover";
  EXPECT_TRUE(fm->isFading);
  EXPECT_EQ(engine::ScreenCover::color.r, 1.f) << "a white cover";
  EXPECT_NEAR(engine::ScreenCover::color.a, fm->fadeAlpha, 1e-4);
  // This brings the total to 4.1 s, just past the full cover, so the scene has changed and the
  // uncovering has barely begun.
  advance(2.1f);
  EXPECT_TRUE(logged("TransSceneTransSceneTransScene"));
  EXPECT_TRUE(logged("OnSceneLoadedOnSceneLoaded"));
  EXPECT_NE(find("/GAME"), old_root);
  EXPECT_EQ(fm->NowScene, "Game");
  EXPECT_TRUE(logged("stagenum ==== 3"));
  EXPECT_TRUE(fm->isFading);
  // About 0.6 s into the one-second uncover the alpha is near 0.4. The wide bounds leave room for
  // time spent around the load.
  advance(0.5f);
  EXPECT_GT(fm->fadeAlpha, 0.3f);
  EXPECT_LT(fm->fadeAlpha, 0.7f);
  advance(0.6f);
  EXPECT_FALSE(fm->isFading) << "always one second to uncover";
  EXPECT_EQ(engine::ScreenCover::color.a, 0.f);
}

TEST_F(SceneFades, AMissingSceneKeepsTheOldOneUncoveredAndUsable) {
  start_stage(3);
  engine::Object* old_root = find("/GAME");
  game::FadeManager* fm = game::FadeManager::Instance();
  int failed = 0;
  // The handler captures the local counter by reference and is added to a shared manager, so it
  // has to be removed under the same key before the test ends.
  engine::SceneManager::instance().scene_load_failed.add({this, "test"}, [&](const std::string& s) {
    EXPECT_EQ(s, "NoSuchScene");
    ++failed;
  });
  fm->LoadScene("NoSuchScene", 0.5f);
  advance(0.7f);
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(logged("the scene NoSuchScene could not be loaded; staying in Game"));
  EXPECT_EQ(find("/GAME"), old_root) << "the old scene stays";
  // With the 0.2 s left over from the last step, this is about 1.3 s after the cover filled,
  // longer than the one second of uncovering.
  advance(1.1f);
  EXPECT_FALSE(fm->isFading) << "the cover goes away again";
  EXPECT_EQ(engine::ScreenCover::color.a, 0.f);
  // Still usable: the next load goes through as usual.
  fm->LoadScene("Game", 0.5f);
  advance(0.7f);
  EXPECT_NE(find("/GAME"), old_root);
  // The handler is still attached here, so an unchanged count shows that the good load did not
  // report a failure.
  EXPECT_EQ(failed, 1);
  advance(1.1f);
  EXPECT_FALSE(fm->isFading);
  engine::SceneManager::instance().scene_load_failed.remove({this, "test"});
}

struct InterstitialCase {
  const char* what;
  int stage;              // 0: no stage manager
  bool leaving_listed;    // the scene left is one that never shows an interstitial
  const char* log;
};

class SceneInterstitials : public StageScene, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(SceneInterstitials, AnInterstitialIsOfferedOnlyAfterAStageBeforeTheEnding) {
  const InterstitialCase& c = GetParam();
  // The stage is set before the scene loads, so the scene starts with it already in place. For 0,
  // Instance() is not even called here.
  if (c.stage) game::StageManager::Instance()->stageno = c.stage;
  ASSERT_TRUE(load("Game"));
  frames(2);
  game::FadeManager* fm = game::FadeManager::Instance();
  // "Game" is both the scene left and the scene loaded in this test; the list is matched against
  // the one being left.
  if (c.leaving_listed) fm->NoInterstitialSceneNames.push_back("Game");
  fm->LoadScene("Game", 0.5f);
  advance(0.7f);
  // The flag follows the list alone: it is true for stages 8 and 0 as well, although no
  // interstitial is offered there. That also tells the last two cases apart, since they expect the
  // same log line.
  EXPECT_EQ(fm->isInterstitial, !c.leaving_listed);
  EXPECT_TRUE(logged(c.log)) << c.what;
  advance(1.1f);
  EXPECT_FALSE(fm->isFading) << "no interstitial is ready here, so the screen uncovers";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneInterstitials,
    ::testing::Values(InterstitialCase{"a stage: offered, none in stock", 3, false, "インタースティシャル動画在庫なし"},
                      InterstitialCase{"before the ending", 8, false, "エンディング前なのでインステ流さない"},
                      InterstitialCase{"leaving a listed scene", 3, true, "インステ動画再生しません。"},
                      InterstitialCase{"no stage chosen", 0, false, "インステ動画再生しません。"}));

TEST_F(SceneFades, AGroupFadeReportsItsEndOnce) {
  start_stage(9);
  game::FadeManager* fm = game::FadeManager::Instance();
  auto* group = find("/Canvas/ResultWindow/tassei")->get_component<engine::CanvasGroup>();
  // Starting from full alpha makes the halfway value predictable: 0.25 s of a 0.5 s fade leaves
  // 0.5.
  group->alpha = 1;
  int ended = 0;
  fm->CompleteFadeOutHandler.add({this, "t"}, [&] { ++ended; });
  fm->FadeOutGroup(group, 0.5f);
  advance(0.25f);
  EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
  EXPECT_EQ(ended, 0);
  advance(0.35f);
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_EQ(ended, 1);
  // The fade ended within the first 0.6 s; the extra second would expose an end that is reported
  // again on later frames.
  advance(1.f);
  EXPECT_EQ(ended, 1);
  // The handler refers to a local counter, so it must not outlive this test.
  fm->CompleteFadeOutHandler.remove({this, "t"});
}

}  // namespace
}  // namespace stage_testing
