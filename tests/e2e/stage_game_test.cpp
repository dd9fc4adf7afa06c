// The stage root and the game controller on the real stage scene: the start sequence with the
// theme and music, the readiness check and the chapter opening, conversations relayed to the
// stage as messages, the result window at stage clear, screen jumps, the hint window, the
// characters and the spotlight.
#include "support/stage_scene.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/sound/sound_manager.hpp"

#include <filesystem>

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// Receives the stage messages that the game controller sends to "GAME".
class StageMessageProbe : public engine::Component {
 public:
  MZ_SCRIPT(StageMessageProbe, engine::Component);
  // One entry per message in order of arrival, such as "now 5" or "finish 12".
  Names got;
  void SerifShowNowrow(int row) { got.push_back("now " + std::to_string(row)); }
  void SerifShowFinishrow(int row) { got.push_back("finish " + std::to_string(row)); }
  // The bound names are what the messages are matched by, so they must equal the names the
  // controller sends.
  static void bind(engine::Binder<StageMessageProbe>& b) {
    b.method<&StageMessageProbe::SerifShowNowrow>("SerifShowNowrow").method<&StageMessageProbe::SerifShowFinishrow>("SerifShowFinishrow");
  }
};

// Leaves the choice of stage to each test, as several need to look at the start sequence itself or
// at a scene without a stage.
class StageGame : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    // Set-up runs for each test while the registry is shared, so the probe type is added just once
    // per process.
    static bool registered = false;
    if (!registered) engine::Registry::instance().add<StageMessageProbe>();
    registered = true;
  }
  // Use only while the chapter card exists; once it has faded away the object is gone and there is
  // nothing to read.
  float chapter_alpha() const { return find("/Canvas/ChapterWindow")->get_component<engine::CanvasGroup>()->alpha; }
  std::string theme() const { return find("/Canvas/UI/Header/Theme/Text")->get_component<engine::Text>()->text; }
};

// The start has already used 1.6 s, so the looks fall at 1.9 s (whole), 2.6 s (fading), 3.3 s
// (card gone), 3.9 s (chapter started) and 4.5 s (blocker gone). Changing one advance shifts all
// that follow.
TEST_F(StageGame, TheChapterCardFadesAwayAndThenTheChapterStarts) {
  start_stage(1, false);
  int fired = 0;
  gc()->ChapterStartEvent.add({this, "test"}, [&] { ++fired; });
  advance(0.3f);  // 1.9 s in: the card is still whole
  EXPECT_FLOAT_EQ(chapter_alpha(), 1.f);
  EXPECT_FALSE(find("/Canvas/ChapterWindow/Tap_area")->get_component<engine::Button>()->interactable == false);
  advance(0.7f);  // fading
  EXPECT_GT(chapter_alpha(), 0.f);
  EXPECT_LT(chapter_alpha(), 1.f);
  // The button is switched off as soon as the fade runs, so a second tap cannot start it again.
  EXPECT_FALSE(find("/Canvas/ChapterWindow/Tap_area")->get_component<engine::Button>()->interactable);
  advance(0.7f);  // the card is gone, the chapter not started yet
  EXPECT_EQ(find("/Canvas/ChapterWindow"), nullptr);
  EXPECT_EQ(fired, 0);
  EXPECT_NE(find("/Canvas/StartBlocker"), nullptr) << "taps stay blocked a moment longer";
  advance(0.6f);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(logged("ChapterStart"));
  advance(0.6f);
  EXPECT_EQ(find("/Canvas/StartBlocker"), nullptr);
  advance(3.f);
  EXPECT_EQ(fired, 1) << "the chapter starts once";
}

TEST_F(StageGame, TheReadinessCheckWaitsForItsThreeFlags) {
  start_stage(9, false);
  EXPECT_TRUE(logged("isHintComplete == NotComplete"));
  EXPECT_TRUE(logged("isSerifComplete ==NotComplete"));
  EXPECT_TRUE(logged("isGameComplete == NotComplete"));
  EXPECT_FALSE(gc()->isGameComplete) << "no stage script exists for the stage";
  // Stage 9 was asked for, but the number stays 0 as no stage script has set it.
  EXPECT_EQ(gc()->StageNo, 0);
  gc()->CsvLoadFinish();
  gc()->CSVLoadHintComplete();
  EXPECT_TRUE(logged("セリフロード完了"));
  EXPECT_TRUE(logged("ヒントロード完了"));
  // Two of the three flags are not enough.
  EXPECT_FALSE(logged("CompleteSuccess"));
  gc()->initGameComplete();
  // Leaves the check time to see the third flag.
  advance(0.2f);
  EXPECT_TRUE(logged("CompleteSuccess"));
}

TEST_F(StageGame, TheThemeOfTheStageShowsInTheHeader) {
  struct Case {
    int stage;
    // Stages 0 and 13 lie just outside the table of themes and must give an empty text.
    const char* theme;
  } cases[] = {{1, "扇風機をつけよう"}, {11, "あいちゃんを手伝おう"}, {12, "盆踊りの準備"}, {0, ""}, {13, ""}};
  for (auto& c : cases) EXPECT_EQ(game::Game::GetTheme(c.stage), c.theme) << c.stage;
  start_stage(5, false);
  EXPECT_EQ(theme(), "お祭りの準備時間は？");
}

TEST_F(StageGame, WithoutAStageManagerNoStageStarts) {
  // Loads the scene directly instead of through start_stage, so no stage number is there to be
  // read.
  ASSERT_TRUE(load("Game"));
  advance(1.6f);
  EXPECT_EQ(theme(), "");
  EXPECT_TRUE(area("A")->sourceStore.empty());
  EXPECT_EQ(children_of(kContent).size(), 8u) << "no set-up exchanged the screens";
  EXPECT_TRUE(logged("ads_kidou === 9"));
}

TEST_F(StageGame, LateStagesPlayTheEveningMusic) {
  if (!std::filesystem::exists(engine::streaming_assets_folder() / "bgm")) GTEST_SKIP() << "the music bank is not built";
  // The two sides of the switch: stage 10 still plays semi_1, stage 11 is the first here with
  // yuhi. The volume is the same for both.
  for (int stage : {10, 11}) {
    SCOPED_TRACE(stage);
    engine::AudioSystem::instance().clear_records();
    start_stage(stage, false);
    EXPECT_FLOAT_EQ(game::SoundManager::Instance()->volumeBGM.vol, 0.6f);
    EXPECT_EQ(game::SoundManager::Instance()->lastBgm, stage > 10 ? "yuhi" : "semi_1");
    // Both stages run in one test, so the engine is emptied and the set-up repeated to give the
    // second a new scene.
    engine::Engine::instance().reset();
    StageScene::SetUp();
  }
}

TEST_F(StageGame, ConversationsAreRelayedToTheStage) {
  start_stage(9);
  go(2, 0);
  auto* serif = static_cast<FakeSerifController*>(engine::Registry::instance().add_to(find("/Controller/SerifController"), "FakeSerifController"));
  auto* stage = static_cast<StageMessageProbe*>(engine::Registry::instance().add_to(find("/GAME"), "StageMessageProbe"));
  gc()->SerifShow("STAGE9_テスト");
  // The same conversation is asked for twice on purpose: it must play twice, but the handlers must
  // not be added a second time or each message would arrive double.
  gc()->SerifShow("STAGE9_テスト");
  EXPECT_EQ(serif->events, (Names{"STAGE9_テスト", "STAGE9_テスト"}));
  EXPECT_EQ(serif->SerifShowCompleteHandler.size(), 1u) << "registered once";
  EXPECT_EQ(serif->SerifShowNowHandler.size(), 1u);
  serif->SerifShowNowHandler.invoke(5);
  // The dialogue hides the move area while it talks; the buttons themselves keep their state.
  find("/Canvas/UI/MoveArea")->set_active(false);
  // The row number given here comes back both in the log and in the stage's "finish 12".
  serif->finish(12);
  EXPECT_TRUE(logged("セリフ終わり === 12行"));
  EXPECT_EQ(stage->got, (Names{"now 5", "finish 12"}));
  // The end of a conversation removes the handler, so the next one can register again.
  EXPECT_TRUE(serif->SerifShowCompleteHandler.empty());
  find("/Canvas/UI/MoveArea")->set_active(true);
  EXPECT_TRUE(shown("/Canvas/UI/MoveArea/LeftBtn") && shown("/Canvas/UI/MoveArea/RightBtn"));
  EXPECT_FALSE(shown("/Canvas/UI/MoveArea/BottomBtn"));
}

TEST_F(StageGame, StageClearShowsTheResultAndCountsTheNextStage) {
  start_stage(3);
  // The stage's opening conversation is read to its end first, as in play.
  for (int i = 0; i < 40 && shown("/Canvas/SerifWindow/SerifArea"); ++i) {
    // The result is ignored, as the tap area may be away for a moment. The loop ends after 40
    // rounds, 12 s of scene time, and the assertion below catches a conversation still open.
    tap("/Canvas/SerifWindow/SerifArea/Tap_area");
    advance(0.3f);
  }
  ASSERT_FALSE(shown("/Canvas/SerifWindow/SerifArea"));
  gc()->OnStageClearEvent();
  EXPECT_TRUE(logged("OnStageClearEvent"));
  EXPECT_TRUE(shown("/Canvas/ResultWindow"));
  EXPECT_EQ(game::StageManager::Instance()->stageno, 4) << "counted before the player taps next";
  EXPECT_TRUE(shown("/Canvas/ResultWindow/Header/NextBtn"));
  EXPECT_FALSE(shown("/Canvas/UI/MoveArea")) << "hidden under the result";
  auto* bg = find("/Canvas/ResultWindow/bg")->get_component<engine::Image>();
  advance(0.5f);
  // Half of the final 0.75 after half a second, so the background takes one second to fade in.
  EXPECT_NEAR(bg->color.a, 0.375f, 0.05f);
  // Lets another 0.6 s pass while it listens, which takes the fade past its end at 1 s.
  EXPECT_EQ(se_during(0.6f), Names{"clear"}) << "when the background has faded in";
  EXPECT_FLOAT_EQ(bg->color.a, 0.75f);
  auto* tassei = find("/Canvas/ResultWindow/tassei");
  auto* button = tassei->get_component<engine::Button>();
  // About 4.1 s after the clear; the second wait brings it to 6.6 s, when the badge is fully there
  // and can be tapped.
  advance(3.f);
  EXPECT_FALSE(button->interactable) << "not before the badge has faded in";
  advance(2.5f);
  EXPECT_FLOAT_EQ(tassei->get_component<engine::CanvasGroup>()->alpha, 1.f);
  EXPECT_TRUE(button->interactable);
  ASSERT_TRUE(tap("/Canvas/ResultWindow/tassei"));
  EXPECT_FALSE(shown("/Canvas/ResultWindow/tassei"));
  EXPECT_TRUE(shown("/Canvas/ResultWindow/ResultHeader"));
  EXPECT_TRUE(shown("/Canvas/ResultWindow/ResultFooter"));
}

TEST_F(StageGame, LocationMovesJumpBetweenScreens) {
  start_stage(9);
  struct Case {
    const char* move;
    // Equal numbers mean a move that leads nowhere from that screen, such as "left" on 5. A plain
    // number such as "4" names the target screen itself.
    int from, to;
  } cases[] = {{"left", 3, 2}, {"left", 7, 6}, {"left", 5, 5}, {"right", 0, 1}, {"right", 6, 7}, {"right", 2, 2},
               {"center", 1, 0}, {"center", 2, 2}, {"4", 0, 4}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.move) + " from " + std::to_string(c.from));
    // Sets the starting screen directly, without a move, so the rows do not depend on each other.
    sc()->now_screen = c.from;
    gc()->LocationMove(c.move);
    advance(0.2f);
    // A move that leads nowhere is not checked for a fade; for a real one, 0.2 s falls inside it
    // and 0.8 s after it.
    if (c.to != c.from) {
      EXPECT_GT(engine::ScreenCover::color.a, 0.f) << "the fade through black covers the jump";
      EXPECT_EQ(engine::ScreenCover::color.r, 0.f);
    }
    advance(0.6f);
    EXPECT_EQ(sc()->now_screen, c.to);
    EXPECT_EQ(engine::ScreenCover::color.a, 0.f);
  }
}

TEST_F(StageGame, TheHintWindowOpensAndClosesOverThePlay) {
  start_stage(9);
  go(2, 0);
  ASSERT_TRUE(tap("/Canvas/UI/UIHeader/Holder/Foot/Hint"));
  EXPECT_TRUE(shown("/Canvas/HintWindow"));
  EXPECT_FALSE(shown("/Canvas/UI/MoveArea"));
  // Read before settle lets time pass, so the list holds the sound of this tap.
  EXPECT_EQ(queued_se(), Names{"up"});
  settle();
  ASSERT_TRUE(tap("/Canvas/HintWindow/Card/CloseBtn"));
  EXPECT_FALSE(shown("/Canvas/HintWindow"));
  EXPECT_TRUE(shown("/Canvas/UI/MoveArea/LeftBtn"));
}

TEST_F(StageGame, CharactersAndTheSpotlight) {
  start_stage(9, false);
  game::Game* g = game();
  g->CharacterShow(1);
  EXPECT_TRUE(g->GetCharacterState(1));
  EXPECT_FALSE(g->GetCharacterState(0));
  // Only 0 and 1 are characters. The number 2 is logged as invalid, and asking for its state gives
  // false.
  g->CharacterShow(2);
  EXPECT_TRUE(logged("キャラクター番号が不正"));
  EXPECT_FALSE(g->GetCharacterState(2));
  g->CharacterHidden(1);
  EXPECT_FALSE(g->GetCharacterState(1));
  // The four rows are all combinations of the two switches; the light is on only with the first
  // off and the second on.
  struct Case {
    bool b, c, lit;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
  for (auto& k : cases) {
    g->is_bSwich = k.b;
    g->is_cSwich = k.c;
    g->SwichCheck();
    EXPECT_EQ(shown("/Canvas/Overlay/spotlight"), k.lit) << k.b << k.c;
  }
}

}  // namespace
}  // namespace stage_testing
