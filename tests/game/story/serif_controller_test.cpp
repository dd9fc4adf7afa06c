// The dialogue player on a small sheet: colours and speakers, portraits, event rows reaching the
// stage scripts, a tap that completes a typing line, the 0.2 s tap limit, wait rows that close
// and reopen the panel, "終了" against "ステージクリア", and the sheets' faults (a missing key,
// a missing terminator, a repeated key).
#include "story_fixture.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/typewriter.hpp"
#include "engine/ui/widgets.hpp"

#include <algorithm>

namespace story_testing {
namespace {

// Ten columns, so "T,,,,ane,,text,,," puts T under key, ane under name and the text under text.
// The heading counts as row 0, which makes the first row a test writes row 1.
constexpr const char* kHead = "key,memo1,memo2,chara,name,event,text,color,memo3,size\n";

// Rows: 0 heading, 1-6 "T_talk", 7-8 "T_short".
const std::string kTalk = std::string(kHead) +
                          "T_talk,,,start:ane,ane,,一行目,#ff0000,,\n"
                          ",,,,boku,event:Stage_Event,二行目,,,\n"
                          ",,,,,,三行目,,,\n"
                          "wait2,,,,,,,,,\n"
                          ",,,end:ane,kuma,,四行目,,,\n"
                          "終了,,,end:all,,event:Stage_End,見せない行,,,\n"
                          "T_short,,,,ane,,ひとこと,,,\n"
                          "終了,,,,,,,,,\n";

// Helpers for reading what the player sees. They look objects up by path in the loaded scene, so
// start() or another load has to come first.
class SerifTest : public StoryFixture {
 protected:
  // Gives the raw text with its markup, so expectations include the colour tags. The whole line
  // can be read straight after a row is shown, before any frame has run.
  std::string line() const { return text_of(kLine); }
  std::string name_tag() const { return text_of(std::string(kNameTag) + "/Text"); }
  bool panel_open() const { return shown(kPanel); }
  engine::Typewriter* typer() const { return find(kLine)->get_component<engine::Typewriter>(); }
  // Lets the line type out and the tap limit pass, then taps.
  void next() {
    // Half a second is past the 0.2 s tap limit and long enough for the short lines here to type
    // out. With a line still typing, the tap would complete it instead of moving on. A failed
    // ASSERT_TRUE leaves only next(), and the calling test goes on.
    advance(0.5f);
    ASSERT_TRUE(tap_area());
  }
};

TEST_F(SerifTest, LinesCarryTheirColourSpeakerPortraitAndEvents) {
  start(kTalk);
  // Goes through the game controller, not SerifEvent() as in the other tests. This registers the
  // relay that brings SerifShowFinishrow to the stage script, which the last check of this test
  // expects.
  gc()->SerifShow("T_talk");
  EXPECT_TRUE(panel_open());
  EXPECT_FALSE(shown("/Canvas/UI/UIHeader")) << "the footer hides while the panel is open";
  EXPECT_EQ(line(), "<color=#ff0000>一行目</color>");
  EXPECT_EQ(name_tag(), "<color=#ff0000>ひなた</color>");
  EXPECT_TRUE(shown(kNameTag));
  EXPECT_TRUE(shown(std::string(kChars) + "/ane"));
  EXPECT_FALSE(shown(std::string(kChars) + "/boku"));

  next();
  EXPECT_EQ(line(), "<color=#ffffff>二行目</color>") << "a line without a colour is white again";
  EXPECT_EQ(name_tag(), "<color=#ffffff>そうた</color>");
  EXPECT_EQ(stage()->got, std::vector<std::string>{"Stage_Event"}) << "the event row reaches the stage script";

  next();
  EXPECT_EQ(line(), "<color=#ffffff>三行目</color>");
  EXPECT_EQ(name_tag(), "none") << "a line without a speaker";
  EXPECT_FALSE(shown(kNameTag)) << "and no name plate for it";

  next();  // the wait row, then row 5
  // Row 4 is "wait2", so 2.1 s is just past its two seconds and row 5 is on screen again.
  advance(2.1f);
  EXPECT_EQ(line(), "<color=#ffffff>四行目</color>");
  EXPECT_EQ(name_tag(), "<color=#ffffff></color>") << "a speaker key outside the table gives an empty name";
  EXPECT_FALSE(shown(kNameTag));

  // The wait row has already closed the panel once and left its own SerifAreaCloseEvent in the
  // journal. Clearing it leaves just the messages of the final close to compare.
  stage()->got.clear();
  // Leaves row 5 for row 6, the 終了 row. The end row reported is 7, one past the terminator.
  next();
  EXPECT_FALSE(panel_open());
  EXPECT_TRUE(shown("/Canvas/UI/UIHeader"));
  EXPECT_NE(line(), "<color=#ffffff>見せない行</color>") << "the text of the 終了 row is never shown";
  // The stage scripts see the close, then the end of the conversation, then the row's event.
  EXPECT_EQ(stage()->got, (std::vector<std::string>{"SerifAreaCloseEvent", "SerifShowFinishrow(7)", "Stage_End"}));
}

TEST_F(SerifTest, ProgressRowsAndTheEndRowPosition) {
  start(kTalk);
  // Has to come before SerifEvent(), which reports the first row before it returns.
  listen();
  serif()->SerifEvent("T_short");
  EXPECT_EQ(now_rows, std::vector<int>{7});
  next();
  // The tap moves from row 7 to the terminator in row 8, and that row is reported as progress too.
  // The end row is then 8 + 1 = 9.
  EXPECT_EQ(now_rows, (std::vector<int>{7, 8}));
  EXPECT_EQ(finish_rows, std::vector<int>{9});
  // The range is half open: T_talk starts at row 1, its terminator is row 6, and the end is given
  // as 7.
  EXPECT_EQ(serif()->extern_get_stringRow("T_talk"), (game::SerifRange{1, 7}));
}

TEST_F(SerifTest, ATapWhileTypingCompletesTheLineAndTapsComeAtMostEvery0_2s) {
  start(std::string(kHead) + "T,,,,ane,,とても長いせりふが一文字ずつ出てくる,,,\n,,,,ane,,つぎの行,,,\n終了,,,,,,,,,\n");
  serif()->SerifEvent("T");
  // Three frames are 0.05 s, too short for this long line to finish. The tap that follows is
  // accepted all the same, so the limit counts from the previous tap and not from the start of the
  // line.
  frames(3);
  ASSERT_TRUE(typer()->is_typing());
  ASSERT_TRUE(tap_area());
  EXPECT_FALSE(typer()->is_typing()) << "the tap completes the line";
  EXPECT_EQ(line(), "<color=#ffffff>とても長いせりふが一文字ずつ出てくる</color>") << "without advancing";
  EXPECT_EQ(queued_se(), std::vector<std::string>{"up"});

  frames(6);  // 0.1 s
  // True here means that the tap reached the area, not that the player acted on it. The unchanged
  // line below shows that it was ignored.
  ASSERT_TRUE(tap_area());
  EXPECT_EQ(line(), "<color=#ffffff>とても長いせりふが一文字ずつ出てくる</color>") << "a second tap within 0.2 s is ignored";

  // Together with the 0.1 s before, this makes 0.25 s since the first tap, but only 0.15 s since
  // the ignored one. The next tap is accepted, so an ignored tap does not restart the limit.
  advance(0.15f);
  ASSERT_TRUE(tap_area());
  EXPECT_EQ(line(), "<color=#ffffff>つぎの行</color>");
}

TEST_F(SerifTest, AWaitRowClosesThePanelAndReopensItWithoutTheTapSound) {
  start(std::string(kHead) + "T,,,start:ane,ane,,まえ,,,\nwait3,,,,,,,,,\n,,,,ane,,あと,,,\n終了,,,,,,,,,\n");
  serif()->SerifEvent("T");
  advance(0.5f);
  ASSERT_TRUE(tap_area());
  EXPECT_FALSE(panel_open());
  EXPECT_FALSE(shown(kChars)) << "portraits go with the panel";
  EXPECT_TRUE(shown("/Canvas/UI/UIHeader"));
  EXPECT_TRUE(shown("/Canvas/UI/Itembox"));
  EXPECT_TRUE(shown("/Canvas/UI/MoveArea"));
  EXPECT_EQ(stage()->got, std::vector<std::string>{"SerifAreaCloseEvent"});
  // Stops at 2.9 s of the three that "wait3" asks for, so the panel must still be closed.
  advance(2.9f);
  EXPECT_FALSE(panel_open());
  std::vector<std::string> sounds;
  // Steps frame by frame for up to 12 frames, about 0.2 s, to catch the moment of reopening. The
  // queue shows only what is waiting right now, so it is read before each frame and not once at
  // the end.
  for (int i = 0; i < 12 && !panel_open(); ++i) {
    for (auto& s : queued_se()) sounds.push_back(s);
    frames(1);
  }
  EXPECT_TRUE(panel_open());
  EXPECT_EQ(line(), "<color=#ffffff>あと</color>");
  EXPECT_FALSE(shown("/Canvas/UI/UIHeader"));
  // The loop stops as soon as the panel is open, so the sounds queued in that last frame still
  // have to be collected.
  for (auto& s : queued_se()) sounds.push_back(s);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "up"), 0) << "the step after a wait is no tap";
}

TEST_F(SerifTest, TheEndRowSendsItsEventOrElseRunsItsCharacterEvent) {
  // The character event is the fallback. It runs when the event cell is empty, lacks the "event:"
  // prefix, or names a message that no script on GAME can receive. When the message is delivered,
  // "end:ane" is skipped although it stands in the same row.
  struct Case {
    const char* what;
    const char* end_row;
    bool game_has_scripts;
    std::vector<std::string> messages;
    bool character_event_ran;
  } cases[] = {
      {"event sent: no character event", "終了,,,end:ane,,event:Stage_End,,,,\n", true, {"SerifAreaCloseEvent", "Stage_End"}, false},
      {"no event: the character event runs", "終了,,,end:ane,,,,,,\n", true, {"SerifAreaCloseEvent"}, true},
      {"a cell not starting with event:", "終了,,,end:ane,,Stage_End,,,,\n", true, {"SerifAreaCloseEvent"}, true},
      {"no script on GAME to reach", "終了,,,end:ane,,event:Stage_End,,,,\n", false, {}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // GoogleTest calls SetUp() once per test, not once per case. Tearing down first and setting up
    // again gives each case a fresh scene and database, and leaves one set-up state for the
    // framework's own TearDown().
    TearDown();
    SetUp();
    start(std::string(kHead) + "T,,,start:ane,ane,,いる,,,\n" + c.end_row);
    if (!c.game_has_scripts) {
      find("/GAME")->destroy_component(stage());
      frames(1);
    }
    serif()->SerifEvent("T");
    next();
    // With its component destroyed, stage() has nothing to return, so the journal can be read only
    // in the cases that kept it.
    if (c.game_has_scripts) {
      EXPECT_EQ(stage()->got, c.messages);
    }
    // Lets the fade finish, since alpha is compared exactly: 0 if "end:ane" ran, 1 if the portrait
    // was left as "start:ane" had shown it.
    advance(0.5f);
    // The portraits' fade-out is what the character event "end:ane" leaves behind.
    const float alpha = find(kChars)->get_component<engine::CanvasGroup>()->alpha;
    EXPECT_EQ(alpha, c.character_event_ran ? 0.f : 1.f);
  }
}

TEST_F(SerifTest, StageClearRecordsTheClearAndEndsWithoutTheCompletionEvent) {
  struct Case {
    int stage;
    bool cleared_before;
  } cases[] = {{1, false}, {1, true}, {3, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.stage);
    TearDown();
    SetUp();
    start(std::string(kHead) + "T,,,,ane,,できた！,,,\nステージクリア,,,,,,,,,\n", "label,hint,picture,answer\n", c.stage);
    // The flag is already 1 in this case, and a second clear has to leave it at 1.
    if (c.cleared_before) qm()->SetStageClearFlg(c.stage);
    listen();
    serif()->SerifEvent("T");
    next();
    EXPECT_FALSE(panel_open());
    EXPECT_TRUE(finish_rows.empty()) << "no completion event for a stage clear";
    // start() seeds the flag with 9, so in the cases not cleared before, a 1 proves that the clear
    // was written.
    EXPECT_EQ(qm()->GetStageClearFlg(c.stage), 1);
    EXPECT_TRUE(logged("OnStageClearEvent"));
    EXPECT_TRUE(logged("kita? ===STAGE" + std::to_string(c.stage)));
  }
}

TEST_F(SerifTest, StageClearInTheOpeningOnlyHandsOverToTheGameController) {
  // The objects keep the paths of the usual test scene, so the fixture's accessors work here too.
  // There is no hint controller and no UI group, and GameController refers only to the serif
  // controller.
  write_content("scenes/OpeningScene.json", R"({"objects": [
   {"name": "GAME", "components": [{"type": "StageJournal"}]},
   {"name": "Controller", "children": [
     {"name": "GameController", "components": [{"type": "GameController", "serifController": "/Controller/SerifController"}]},
     {"name": "SerifController", "components": [{"type": "SerifController"}]},
     {"name": "QueryManager", "components": [{"type": "QueryManager"}]}]},
   {"name": "Canvas", "rect": {"fill": true}, "children": [{"include": "story/serif_window"}]}]})");
  start(std::string(kHead) + "T,,,,ane,,はじまるよ,,,\nステージクリア,,,,,,,,,\n");
  ASSERT_TRUE(load("OpeningScene"));
  frames(1);
  // start() loaded the sheet into the controller of scene "T". Loading OpeningScene brought a new
  // controller, which has to load it again.
  serif()->loadSerif(1);
  serif()->SerifEvent("T");
  next();
  EXPECT_TRUE(logged("OnStageClearEvent"));
  EXPECT_TRUE(panel_open()) << "the opening's panel stays until the first stage loads";
  EXPECT_FALSE(logged("kita? ==="));
  // The seeded rows run from stage 1 to 20, so stage 0 has none and reads as 0. Stage 1 keeps its
  // seeded 9.
  EXPECT_EQ(qm()->GetStageClearFlg(0), 0);
  EXPECT_EQ(qm()->GetStageClearFlg(1), 9) << "nothing stored";
}

TEST_F(SerifTest, AMissingKeyOrTerminatorEndsAtOnceWithEndRowZero) {
  struct Case {
    const char* what;
    std::string sheet;
    const char* key;
    // In the second case the only terminator is in row 1, above the key in row 2. The search looks
    // below the key, so it does not count.
    bool logs_missing;
  } cases[] = {
      {"key not in the sheet", std::string(kHead) + "T,,,,ane,,ある,,,\n終了,,,,,,,,,\n", "Z", true},
      {"no terminator after the key", std::string(kHead) + "終了,,,,,,,,,\nT,,,,ane,,おわらない,,,\n", "T", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    start(c.sheet);
    listen();
    // Drops what start() logged, so that a match below can come only from SerifEvent().
    engine::log::clear_captured();
    serif()->SerifEvent(c.key);
    // The completion event comes within the call itself, with no tap and no progress row. A
    // listener waiting for the end of a conversation is therefore released even when the sheet is
    // faulty.
    EXPECT_EQ(finish_rows, std::vector<int>{0});
    EXPECT_TRUE(now_rows.empty());
    EXPECT_FALSE(panel_open());
    EXPECT_EQ(logged(std::string("CSVに") + c.key + "が見つかりません"), c.logs_missing);
  }
}

TEST_F(SerifTest, AKeyRepeatedBeforeItsTerminatorStartsAtTheLaterRow) {
  start(std::string(kHead) + "T,,,,ane,,ひとつめ,,,\nT,,,,ane,,ふたつめ,,,\n終了,,,,,,,,,\n");
  listen();
  serif()->SerifEvent("T");
  EXPECT_EQ(line(), "<color=#ffffff>ふたつめ</color>");
  // The key stands in rows 1 and 2 with 終了 in row 3, so the later row wins and ひとつめ is never
  // reported.
  EXPECT_EQ(now_rows, std::vector<int>{2});
}

TEST_F(SerifTest, ASystemLineIsSmallAndWhiteAndEndsWithThePreviousEndRow) {
  start(kTalk);
  listen();
  serif()->SerifCommonEvent("セーブしました");
  EXPECT_EQ(line(), "<size=20><color=#FFFFFF>セーブしました</color></size>");
  next();
  EXPECT_EQ(finish_rows, std::vector<int>{0}) << "no conversation before it";

  // T_short ends with 9, and the system line after it reports that 9 again. A system line has no
  // rows of its own, so listeners get the end row of the last conversation, or 0 if there was
  // none.
  serif()->SerifEvent("T_short");
  next();
  serif()->SerifCommonEvent("もう一度");
  next();
  EXPECT_EQ(finish_rows, (std::vector<int>{0, 9, 9}));
}

TEST_F(SerifTest, PortraitsFadeAndAHideDoesNotUndoALaterShow) {
  start(std::string(kHead) + "T,,,start:ane,ane,,あ,,,\n,,,end:ane,ane,,い,,,\n,,,start:ane,ane,,う,,,\n"
                             ",,,start:nobody,ane,,え,,,\n終了,,,,,,,,,\n");
  auto* group = find(kChars)->get_component<engine::CanvasGroup>();
  serif()->SerifEvent("T");
  EXPECT_EQ(group->alpha, 0.f);
  // Part of the way through the fade-in, so alpha lies between its ends. By 0.5 s in all it has
  // reached exactly 1.
  advance(0.2f);
  EXPECT_GT(group->alpha, 0.3f);
  EXPECT_LT(group->alpha, 0.7f);
  advance(0.3f);
  EXPECT_EQ(group->alpha, 1.f);

  ASSERT_TRUE(tap_area());  // end:ane starts fading out ...
  // Long enough to pass the 0.2 s tap limit, yet shorter than the fade-out that has just begun.
  advance(0.25f);
  ASSERT_TRUE(tap_area());  // ... and start:ane comes before the fade is over
  // Outlasts both fades. If the hide at the end of the old fade-out still took effect, it would
  // switch off the portrait that the later row had shown.
  advance(0.6f);
  EXPECT_TRUE(shown(std::string(kChars) + "/ane"));
  EXPECT_EQ(group->alpha, 1.f);

  ASSERT_TRUE(tap_area());
  // Asks for the object's own switch instead of shown(), which would also be false if merely a
  // parent were hidden.
  EXPECT_FALSE(find(kChars)->active_self()) << "a portrait name outside FaceSources turns the portraits off";
}

TEST_F(SerifTest, ANewConversationReplacesAHalfTypedLine) {
  // kTalk fills rows 0 to 8, so the added conversation is rows 9 and 10 and the others keep their
  // numbers.
  start(kTalk + "T_long,,,,ane,,まだまだ続くながいながいせりふ,,,\n終了,,,,,,,,,\n");
  serif()->SerifEvent("T_long");
  frames(2);
  ASSERT_TRUE(typer()->is_typing());
  serif()->SerifEvent("T_short");
  EXPECT_EQ(line(), "<color=#ffffff>ひとこと</color>") << "its first line shows at once";
}

}  // namespace
}  // namespace story_testing
