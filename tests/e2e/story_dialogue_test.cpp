// A conversation of the shipped serif sheet played by taps through the real raycast: every step
// reported to the stage script, the event rows delivered, the wait row closing the panel for
// its second, and the end of the conversation in the order the stage scripts rely on.
#include "story_scene.hpp"

#include "engine/ui/typewriter.hpp"

namespace story_testing {
namespace {

class StoryDialogue : public StoryScene {
 protected:
  void tap_on() {
    advance(0.8f);  // the line types out; the tap limit is long over
    ASSERT_TRUE(tap(std::string(kPanel) + "/Tap_area"));
  }
};

TEST_F(StoryDialogue, AConversationReachesTheStageScriptStepByStep) {
  const int r = row_of("st00_会話テスト");
  ASSERT_GT(r, 0);
  auto now = [](int row) { return "SerifShowNowrow(" + std::to_string(row) + ")"; };

  gc()->SerifShow("st00_会話テスト");
  EXPECT_TRUE(shown(kPanel));
  EXPECT_TRUE(shown(std::string(kChars) + "/ane"));
  EXPECT_EQ(text_of(std::string(kNameTag) + "/Text"), "<color=#ffffff>ひなた</color>");
  tap_on();
  EXPECT_EQ(text_of(kLine), "<color=#8FD3F0>ほんとだ。ちょっと 見てみよう。</color>");
  EXPECT_EQ(text_of(std::string(kNameTag) + "/Text"), "<color=#8FD3F0>そうた</color>");
  tap_on();
  tap_on();  // the wait row
  EXPECT_FALSE(shown(kPanel));
  EXPECT_TRUE(shown("/Canvas/UI/UIHeader")) << "the footer is back while the conversation waits";
  advance(1.1f);
  EXPECT_TRUE(shown(kPanel));
  EXPECT_TRUE(shown(std::string(kChars) + "/boku"));
  tap_on();
  EXPECT_FALSE(shown(kPanel));
  EXPECT_EQ(stage()->got, (std::vector<std::string>{now(r), now(r + 1), now(r + 2), "OnStoryTestEvent", now(r + 3),
                                                    "SerifAreaCloseEvent", now(r + 4), now(r + 5), "SerifAreaCloseEvent",
                                                    "SerifShowFinishrow(" + std::to_string(r + 6) + ")", "OnStoryTestEnd"}));
  EXPECT_TRUE(logged("セリフ終わり === " + std::to_string(r + 6) + "行"));
}

TEST_F(StoryDialogue, TheStageClearLineRecordsTheClear) {
  ASSERT_EQ(qm()->GetStageClearFlg(1), 9);
  gc()->StageNo = 1;
  gc()->SerifShow("st00_クリアテスト");
  tap_on();
  EXPECT_FALSE(shown(kPanel));
  EXPECT_EQ(qm()->GetStageClearFlg(1), 1);
  EXPECT_TRUE(logged("OnStageClearEvent"));
}

}  // namespace
}  // namespace story_testing
