// The hint window on a small stage of four checkpoints: the three visible states of a
// checkpoint with an answer, the two of one without, hint numbers shared by two checkpoints,
// ads that end early, fail or are missing (nothing written), the next checkpoint after one is
// solved, and sheets that do not match the checkpoints.
#include "story_fixture.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"
#include "game/data/csv_reader.hpp"
#include "engine/ui/widgets.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/sql.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <sstream>

namespace story_testing {
namespace {

// Checkpoint ids 1-4 of stage 1; hint numbers 1 (no answer), 2 (answer), 3 (answer, shared by
// two checkpoints).
constexpr const char* kObjects = "name_jp,name,stat,section_data,action_data,trigger_data\n"
                                 "A,obj_a,,A,Win,\nB,obj_b,,A,Win,\nC,obj_c,,A,Win,\nD,obj_d,,A,Win,\n";
// The three flag columns start at 9, a value the window does not write in these tests, so a
// written 1 stands out and an untouched row is recognisable. The clear_stat word is what the
// object's state must become for the checkpoint to count as solved: obj_a needs CHECK, obj_b needs
// OPEN. The STAGE column holds the hint number, and rows 3 and 4 both have 3.
constexpr const char* kProgress = "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n"
                                  "obj_a,CHECK,9,9,9,1,1\nobj_b,OPEN,9,9,9,2,1\nobj_c,USED,9,9,9,3,1\nobj_d,ENABLE,9,9,9,3,1\n";
// The header counts as row 0, so a hint number is directly a row index: number 2 reads row B. An
// empty answer cell, as in row A, makes a checkpoint without an answer.
constexpr const char* kHints = "label,hint,picture,answer\n"
                               "A,ヒントA,,\n"
                               "B,ヒントB,pic_b,答えB\n"
                               "C,ヒントC,,答えC\n";
// Only a header: these tests need no conversations.
constexpr const char* kSerif = "key,memo1,memo2,chara,name,event,text,color,memo3,size\n";

// SetUp only chooses the sheets. Each test calls start() itself, so it can change ad settings or
// app settings first and pass its own hint sheet.
class HintTest : public StoryFixture {
 protected:
  void SetUp() override {
    StoryFixture::SetUp();
    objects_sheet = kObjects;
    progress_sheet = kProgress;
  }
  void open_window() {
    gc()->HintWindowShow();
    frames(1);
  }
  std::string at(const std::string& rel) const { return std::string(kHint) + "/" + rel; }
  // What the player sees: the tabs, the selected tab, the overlay, the page.
  std::string view() const {
    // The result is one comparable line, such as "tabs:HK on:H overlay:- page:ヒントB", where H is
    // the hint tab and K the answer tab, and "-" means nothing is visible.
    std::string tabs = std::string(shown(at("HintTabBtn")) ? "H" : "") + (shown(at("KotaeTabBtn")) ? "K" : "");
    std::string marker = shown(at("HintTabBtn/tab_on")) ? "H" : shown(at("KotaeTabBtn/tab_on")) ? "K" : "-";
    // With no tab visible there is no selection to report, whatever the tab_on markers say.
    if (tabs.empty()) marker = "-";
    std::string overlay = shown(at("Card/box")) ? "box" : shown(at("Card/box_kotae")) ? "box_kotae" : "-";
    const std::string page_root = "Card/Front/ContentScrollRect/";
    std::string page = "-";
    // The page counts only when no overlay is up. Text may already be set beneath an overlay, and
    // a test that wants it reads it with text_of.
    if (overlay == "-" && shown(at("Card/Front"))) {
      if (shown(at(page_root + "AnswerTextContent"))) page = text_of(at(page_root + "AnswerTextContent"));
      else if (shown(at(page_root + "Content"))) page = text_of(at(page_root + "Content"));
    }
    return "tabs:" + tabs + " on:" + marker + " overlay:" + overlay + " page:" + page;
  }
  // Reads the database file through a connection of its own, so the tests check what was really
  // stored and not what the controller remembers. The order by id puts checkpoint 1 at index 0.
  // The column name is joined into the query because SQL parameters can stand for values only.
  std::vector<int> flags(const char* column) const {
    SQLite::Database db((data_dir / "minamozaka.db").string());
    SQLite::Statement q(db, std::string("SELECT ") + column + " FROM ProgressDataSource ORDER BY id");
    std::vector<int> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getInt());
    return out;
  }
};

TEST_F(HintTest, ACheckpointWithAnAnswerGoesThroughThreeStates) {
  start(kSerif, kHints);
  qm()->UpdObjectData("obj_a", "CHECK");  // checkpoint 1 solved: hint 2 is current
  open_window();
  EXPECT_EQ(view(), "tabs: on:- overlay:box page:-") << "hint locked: no lone tab, only the ad overlay";

  ASSERT_TRUE(tap(at("Card/box/MiruBtn")));
  watch_ad(true);
  EXPECT_EQ(view(), "tabs:HK on:H overlay:- page:ヒントB") << "hint unlocked: the answer tab appears at once";
  // Only checkpoint 2 changes; the solved first one and the later ones keep their 9.
  EXPECT_EQ(flags("is_hint"), (std::vector<int>{9, 1, 9, 9}));

  ASSERT_TRUE(tap(at("KotaeTabBtn")));
  EXPECT_EQ(view(), "tabs:HK on:K overlay:box_kotae page:-") << "the answer keeps its own overlay";
  // Declining the answer leads back to the hint page without an ad, and the answer stays locked
  // for the next tap.
  ASSERT_TRUE(tap(at("Card/box_kotae/KotaeMinaiBtn")));
  EXPECT_EQ(view(), "tabs:HK on:H overlay:- page:ヒントB");
  ASSERT_TRUE(tap(at("KotaeTabBtn")));
  ASSERT_TRUE(tap(at("Card/box_kotae/KotaeBtn")));
  watch_ad(true);
  EXPECT_EQ(view(), "tabs:HK on:K overlay:- page:答えB") << "answer unlocked";
  EXPECT_EQ(flags("is_answer"), (std::vector<int>{9, 1, 9, 9}));

  // Bought once, kept: the next opening shows the same checkpoint open, on either tab.
  gc()->HintWindowClose();
  // The first tab shown after reopening is not checked; both tabs are tapped, and neither may
  // bring its overlay back.
  open_window();
  ASSERT_TRUE(tap(at("HintTabBtn")));
  EXPECT_EQ(view(), "tabs:HK on:H overlay:- page:ヒントB");
  ASSERT_TRUE(tap(at("KotaeTabBtn")));
  EXPECT_EQ(view(), "tabs:HK on:K overlay:- page:答えB");
}

// Nothing is solved, so checkpoint 1 with hint number 1 is current. Its answer cell is empty,
// which keeps both tabs hidden even after the hint is unlocked.
TEST_F(HintTest, ACheckpointWithoutAnAnswerShowsTheHintPageAlone) {
  start(kSerif, kHints);
  open_window();
  EXPECT_EQ(view(), "tabs: on:- overlay:box page:-");
  ASSERT_TRUE(tap(at("Card/box/MiruBtn")));
  watch_ad(true);
  EXPECT_EQ(view(), "tabs: on:- overlay:- page:ヒントA");
  EXPECT_EQ(flags("is_hint"), (std::vector<int>{1, 9, 9, 9}));
}

TEST_F(HintTest, CheckpointsSharingAHintNumberAreUnlockedTogether) {
  start(kSerif, kHints);
  qm()->UpdObjectData("obj_a", "CHECK");
  qm()->UpdObjectData("obj_b", "OPEN");  // hint 3, first of its two checkpoints
  open_window();
  EXPECT_EQ(hints()->hint_no, 3);
  ASSERT_TRUE(tap(at("Card/box/MiruBtn")));
  watch_ad(true);
  // One ad was watched while checkpoint 3 was current, yet checkpoint 4 is marked too, because the
  // unlock goes by hint number and not by checkpoint.
  EXPECT_EQ(flags("is_hint"), (std::vector<int>{9, 9, 1, 1}));

  qm()->UpdObjectData("obj_c", "USED");  // the second checkpoint of hint 3 is current now
  gc()->HintWindowClose();
  open_window();
  EXPECT_EQ(view(), "tabs:HK on:H overlay:- page:ヒントC") << "already open, without another ad";
}

TEST_F(HintTest, TheNextCheckpointIsShownOnceOneIsSolved) {
  start(kSerif, kHints);
  open_window();
  ASSERT_TRUE(tap(at("Card/box/MiruBtn")));
  watch_ad(true);
  EXPECT_EQ(view(), "tabs: on:- overlay:- page:ヒントA");
  gc()->HintWindowClose();

  // CHECK is obj_a's clear_stat word, so on reopening the window moves on from hint 1 to hint 2,
  // whose own flag is still unset.
  qm()->UpdObjectData("obj_a", "CHECK");
  open_window();
  EXPECT_EQ(view(), "tabs: on:- overlay:box page:-") << "the next checkpoint, locked";
  // The next hint's text is already in place under the overlay, which is why view() reports no
  // page.
  EXPECT_EQ(text_of(at("Card/Front/ContentScrollRect/Content")), "ヒントB");
}

// The three cases differ in whether an ad is available (fill), whether showing it fails
// (failure_rate), and whether it is watched to the end. An early close is not an error, so only
// the other two open the error window.
TEST_F(HintTest, AnAdThatEndsEarlyFailsOrIsMissingWritesNothing) {
  struct Case {
    const char* what;
    double fill;
    double failure_rate;
    bool watched;
    bool error_window;
  } cases[] = {
      {"closed before its end (nothing reported)", 1, 0, false, false},
      {"failed to show (FAILED)", 1, 1, true, true},
      {"no ad to show", 0, 0, true, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework sets up once per test, not per case, so the fixture is rebuilt by hand to give
    // each case a new database and window. The pairs stay balanced: the framework's own TearDown
    // closes the last SetUp.
    TearDown();
    SetUp();
    // A changed copy of the current settings is passed back, so everything except the two rates
    // stays as it was.
    auto s = engine::AdNetwork::instance().settings();
    s.fill = c.fill;
    s.failure_rate = c.failure_rate;
    engine::AdNetwork::instance().configure(s);
    start(kSerif, kHints);
    open_window();
    ASSERT_TRUE(tap(at("Card/box/MiruBtn")));
    settle_ads();
    // Without an ad there may be no overlay to watch, so this step depends on one having appeared.
    if (find("/AdOverlay")) watch_ad(c.watched);
    frames(2);
    EXPECT_EQ(view(), "tabs: on:- overlay:box page:-") << "the overlay stays";
    EXPECT_EQ(shown(at("HintErrWindow")), c.error_window);
    EXPECT_EQ(flags("is_hint"), (std::vector<int>{9, 9, 9, 9}));
  }
}

TEST_F(HintTest, AStopResultLeavesTheOverlayAndWritesNothing) {
  start(kSerif, kHints);
  open_window();
  // The handler is called directly, without a tap or an ad, so the flag that marks a hint reward
  // as pending has to be set by hand.
  hints()->isHintReward = true;
  hints()->RewardHandler(game::VideoAds::Instance(), game::VideoAds::REWARD_RESULT::STOP);
  frames(2);
  EXPECT_EQ(view(), "tabs: on:- overlay:box page:-");
  EXPECT_FALSE(shown(at("HintErrWindow")));
  EXPECT_EQ(flags("is_hint"), (std::vector<int>{9, 9, 9, 9}));
  EXPECT_TRUE(logged("REWARD_RESULT === STOP"));
}

TEST_F(HintTest, TheErrorWindowClosesWithItsSound) {
  auto s = engine::AdNetwork::instance().settings();
  // With no ad available, the tap below leads straight to the error window.
  s.fill = 0;
  engine::AdNetwork::instance().configure(s);
  start(kSerif, kHints);
  open_window();
  ASSERT_TRUE(tap(at("Card/box/MiruBtn")));
  frames(1);
  ASSERT_TRUE(shown(at("HintErrWindow")));
  ASSERT_TRUE(tap(at("HintErrWindow/ErrCard/OkBtn")));
  EXPECT_FALSE(shown(at("HintErrWindow")));
  EXPECT_EQ(queued_se(), std::vector<std::string>{"keyboard1"});
}

TEST_F(HintTest, HintNumbersOutsideTheStagesRows) {
  // Every checkpoint solved: hint number 0, the sheet's row 0.
  start(kSerif, ",ぜんぶ解けたね！,,\nA,ヒントA,,\n");
  // Each object gets exactly its own clear_stat word, so no checkpoint is left to be current.
  for (auto [o, st] : {std::pair{"obj_a", "CHECK"}, {"obj_b", "OPEN"}, {"obj_c", "USED"}, {"obj_d", "ENABLE"}})
    qm()->UpdObjectData(o, st);
  open_window();
  EXPECT_EQ(hints()->hint_no, 0);
  EXPECT_EQ(text_of(at("Card/Front/ContentScrollRect/Content")), "ぜんぶ解けたね！");

  // A hint number past the sheet's end: named in an error, and no other puzzle's hint shown.
  TearDown();
  // A new fixture is needed because the first half has solved every checkpoint.
  SetUp();
  start(kSerif, "label,hint,picture,answer\nA,ヒントA,,\n");
  // Solving the first checkpoint makes hint number 2 current, while this sheet has only rows 0 and
  // 1.
  qm()->UpdObjectData("obj_a", "CHECK");
  open_window();
  EXPECT_TRUE(logged("HINT sheet: no row 2 for the current checkpoint of stage 1 (the sheet has 2 rows)"));
  EXPECT_EQ(text_of(at("Card/Front/ContentScrollRect/Content")), "いまは ヒントが ありません。");
  // The view still counts as built, so a missing row does not leave the window waiting.
  EXPECT_TRUE(gc()->isHintComplete);
}

TEST_F(HintTest, ARemoteSheetIsWaitedForAndTheViewBuiltWhenItArrives) {
  // AppSettings::current() hands out a shared object, so changes would reach later tests. The
  // destructor puts the saved copy back even when an ASSERT leaves the test early.
  struct Restore {
    game::AppSettings saved = game::AppSettings::current();
    ~Restore() { game::AppSettings::current() = saved; }
  } restore;
  auto& settings = game::AppSettings::current();
  settings.isHintLoadType = game::HintLoadType::Remote;
  settings.SHEET_URL.clear();  // the download cannot start: the wait goes on
  start(kSerif, "label,hint,picture,answer\n");
  // Long enough for the wait to be logged while the sheet is still absent.
  advance(0.35f);
  EXPECT_FALSE(hints()->isPrepareWait);
  EXPECT_FALSE(gc()->isHintComplete) << "the view is never built without the sheet";
  EXPECT_TRUE(logged("isPrepareWait === false"));

  // Hands the sheet over in place of a finished download; the waiting controller must pick it up
  // within the next 0.15 s.
  hints()->CSVHintLoaded(kHints);
  advance(0.15f);
  EXPECT_TRUE(gc()->isHintComplete);
  EXPECT_EQ(text_of(at("Card/Front/ContentScrollRect/Content")), "ヒントA");
}

// A plain TEST without the story fixture: it parses the shipped sheets and needs no scene or
// database.
TEST(HintSheet, TheShippedSheetHasARowForEveryCheckpoint) {
  auto read = [](const char* sheet) {
    std::ifstream in(engine::content_folder() / "bundles" / "myresources" / sheet, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return game::CSVReader().ParseCSV(ss.str());
  };
  const auto hints = read("HINT.csv");
  const auto progress = read("PROGRESS.csv");
  // More than the header line is required, otherwise the loop would check nothing and pass.
  ASSERT_GT(progress.size(), 1u);
  // The checkpoint sheet's sixth column ("STAGE") is the hint number.
  for (size_t r = 1; r < progress.size(); ++r) {
    // Must stop the test here, since the next line reads index 5 of the row.
    ASSERT_GE(progress[r].size(), 7u) << "PROGRESS line " << r + 1;
    const int n = std::stoi(progress[r][5]);
    // Also an ASSERT, because the row is read next. The cast turns a negative number into a huge
    // one, so -1 fails here too.
    ASSERT_LT(size_t(n), hints.size()) << "PROGRESS line " << r + 1 << " has hint number " << n;
    EXPECT_FALSE(game::sheet_cell(hints, size_t(n), game::hint_col::Hint).empty()) << "HINT row " << n << " has no hint";
  }
}

}  // namespace
}  // namespace story_testing
