// Pictures of the dialogue panel, the hint window in each of its states and the ad placeholder,
// for looking at. Written only when MZ_SHOT_DIR names a folder.
#include "story_scene.hpp"

#include "engine/platform/runner.hpp"

#include <cstdlib>

namespace story_testing {
namespace {

class StoryScreenshots : public StoryScene {
 protected:
  void shot(const std::string& name) {
    // The offscreen renderer's first draw at a new size is stretched; the second is sharp.
    engine::capture_screenshot(dir / (name + ".png"));
    ASSERT_TRUE(engine::capture_screenshot(dir / (name + ".png"))) << name;
  }
  std::filesystem::path dir;
};

TEST_F(StoryScreenshots, ConversationHintStatesAndAnAd) {
  const char* out = std::getenv("MZ_SHOT_DIR");
  if (!out || !*out) GTEST_SKIP() << "set MZ_SHOT_DIR to write the pictures";
  dir = out;
  std::filesystem::create_directories(dir);

  gc()->SerifShow("st00_会話テスト");
  advance(0.5f);
  shot("serif_typing");
  advance(2.f);
  shot("serif_portrait");
  ASSERT_TRUE(tap(kPanel + std::string("/Tap_area")));
  advance(2.f);
  shot("serif_coloured_line");
  serif()->SerifAreaClose();

  gc()->HintWindowShow();
  advance(0.3f);
  shot("hint_locked");
  ASSERT_TRUE(tap(kHint + std::string("/Card/box/MiruBtn")));
  settle_ads();
  advance(1.f);
  shot("ad_rewarded_countdown");
  advance(5.f);
  shot("ad_rewarded_done");
  ASSERT_TRUE(tap("/AdOverlay/CloseBtn"));
  settle_ads();
  frames(2);
  shot("hint_unlocked");
  ASSERT_TRUE(tap(kHint + std::string("/KotaeTabBtn")));
  frames(1);
  shot("hint_answer_locked");
  hints()->isKotaeReward = true;
  hints()->isHintReward = false;
  hints()->Rewardok();
  frames(1);
  shot("hint_answer_unlocked");
  hints()->HintErrWindowClose();
  find(kHint + std::string("/HintErrWindow"))->set_active(true);
  frames(1);
  shot("hint_error");

  ASSERT_TRUE(game::VideoAds::Instance()->isAvailable_Interstitial());
  game::VideoAds::InterstitialShow();
  settle_ads();
  advance(1.f);
  shot("ad_interstitial_countdown");
  advance(2.5f);
  shot("ad_interstitial_done");
  engine::release_offscreen();
}

}  // namespace
}  // namespace story_testing
