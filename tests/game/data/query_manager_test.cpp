/*
 * Runs QueryManager against a real database in a temporary folder, filled through HttpCsvLoader
 * from small sheets. State changes write an object's stat and may pass a checkpoint by setting its
 * isclear from 9 to 1; hint, answer and stage flags use the same two values. The tests make
 * changes through the manager, then read them back through it or with plain SQL. The fallback
 * values for absent rows and for a manager without a database are checked too.
 */
#include "game/data/query_manager.hpp"

#include "game/data/http_csv_loader.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

namespace game {
namespace {

using testing::LogCapture;
using testing::TempFolder;

// A small world: stage rows out of stage order (2 before 1), two areas, an object with two
// checkpoints, a checkpoint of stage 2, and one whose object has no row.
class QueryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables must exist before the sheets are loaded, since ViewCSV inserts into them.
    ASSERT_TRUE(db.create_table<SaveDataSource>());
    ASSERT_TRUE(db.create_table<ObjectDataSource>());
    ASSERT_TRUE(db.create_table<ProgressDataSource>());
    // All twenty stages are written because the loader refuses a save sheet that lacks one of
    // them. Stage 2 gets id 1 and stage 1 gets id 2, which keeps row position and stage number
    // apart.
    std::string save = "stage,stageclear_flg,hint1_flg,hint2_flg,hint3_flg,answer1_flg,answer2_flg,shortstory_flg,"
                       "minigame1_flg,minigame2_flg,minigame3_flg,minigame4_flg\n2,9,9,9,9,9,9,9,9,9,9,9\n1,9,9,9,9,9,9,9,9,9,9,9\n";
    for (int s = 3; s <= 20; ++s) save += std::to_string(s) + ",9,9,9,9,9,9,9,9,9,9,9\n";
    loader.ViewCSV(save, "SaveDataSource");
    // The four objects get ids 1 to 4 in this order, and all start with an empty stat, whether the
    // cell is blank or written as two quotes.
    loader.ViewCSV("name_jp,name,stat,section_data,action_data,trigger_data\n"
                   "鍵,item_key,,A,Get,\n"
                   "箱,a_box,\"\",A,Win,\"say \"\"hi\"\"@now\"\n"
                   "扉,b_door,,B,Win,code@0712\n"
                   "旗,st01_flag,,A,,\n",
                   "ObjectDataSource");
    // The STAGE column fills hint_no, and stage_no holds the stage. In stage 1, item_key therefore
    // has hints 1 and 2, while a_box and st01_flag share hint 3; b_door has hint 4 in stage 2.
    loader.ViewCSV("object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n"
                   "item_key,OPEN,9,9,9,1,1\n"
                   "item_key,USED,9,9,9,2,1\n"
                   "a_box,OPEN,9,9,9,3,1\n"
                   "st01_flag,CHECK,9,9,9,3,1\n"
                   "b_door,OPEN,9,9,9,4,2\n"
                   "ghost,OPEN,9,9,9,7,3\n",
                   "ProgressDataSource");
  }
  // Gives one number per checkpoint in sheet order: item_key OPEN, item_key USED, a_box,
  // st01_flag, b_door, ghost. {1, 9, 9, 9, 9, 9} thus means that the first item_key checkpoint
  // alone is passed.
  std::vector<int64_t> isclear() { return db.query_ints("SELECT isclear FROM ProgressDataSource ORDER BY id"); }

  TempFolder tmp;
  // tmp must come before db, which takes its path, and db before loader and qm, which hold its
  // address. Members are built in this order and destroyed in reverse.
  SqlDatabase db{tmp.path()};
  HttpCsvLoader loader{&db};
  QueryManager qm{&db};
};

TEST_F(QueryManagerTest, EachStateChangePassesTheLowestOpenCheckpointWhateverTheWord) {
  qm.UpdObjectData("item_key", "USED");  // "USED" first still passes the "OPEN" checkpoint
  EXPECT_EQ(qm.GetObjectData("item_key"), "USED");
  EXPECT_EQ(isclear(), (std::vector<int64_t>{1, 9, 9, 9, 9, 9}));
  qm.UpdObjectData("item_key", "OPEN");
  EXPECT_EQ(qm.GetObjectData("item_key"), "OPEN");
  EXPECT_EQ(isclear(), (std::vector<int64_t>{1, 1, 9, 9, 9, 9}));
  qm.UpdObjectData("item_key", "AVAILABLE");  // no open checkpoint left: only the state changes
  EXPECT_EQ(qm.GetObjectData("item_key"), "AVAILABLE");
  EXPECT_EQ(isclear(), (std::vector<int64_t>{1, 1, 9, 9, 9, 9}));
}

TEST_F(QueryManagerTest, WithoutProgressChangesTheStateOnly) {
  qm.UpdObjectDataWithoutProgress("item_key", "OPEN");
  EXPECT_EQ(qm.GetObjectData("item_key"), "OPEN");
  EXPECT_EQ(isclear(), (std::vector<int64_t>{9, 9, 9, 9, 9, 9}));
}

TEST_F(QueryManagerTest, CurrentCheckpointSkipsPassedAndSatisfiedOnes) {
  EXPECT_EQ(qm.GetNoClearHintno(1), 1);
  // Fast-forwarded to its target state without passing it: the checkpoint is skipped anyway.
  qm.UpdObjectDataWithoutProgress("item_key", "OPEN");
  EXPECT_EQ(qm.GetNoClearHintno(1), 2);
  // Row 1 gets isclear 1, while row 2 keeps 9 but now matches the state USED. Both drop out, so
  // the next hint is 3.
  qm.UpdObjectData("item_key", "USED");  // passes checkpoint 1 (the lowest open), satisfies 2
  EXPECT_EQ(qm.GetNoClearHintno(1), 3);
  qm.UpdObjectData("a_box", "OPEN");
  EXPECT_EQ(qm.GetNoClearHintno(1), 3);  // st01_flag's checkpoint shares hint 3
  qm.UpdObjectData("st01_flag", "CHECK");
  EXPECT_EQ(qm.GetNoClearHintno(1), 0);  // all passed or satisfied

  EXPECT_EQ(qm.GetNoClearHintno(2), 4);  // other stages are apart
  EXPECT_EQ(qm.GetNoClearHintno(3), 0);  // a checkpoint whose object has no row drops out
  // Stage 12 has no checkpoint at all, and that gives the same 0 as a stage with everything done.
  EXPECT_EQ(qm.GetNoClearHintno(12), 0);
}

TEST_F(QueryManagerTest, ResetEmptiesStatesAndReopensCheckpointsButKeepsUnlocks) {
  EXPECT_EQ(qm.GetObjectData("a_box"), "");  // a stat written as two quotes is an empty cell
  qm.UpdObjectData("item_key", "OPEN");
  qm.UpdObjectData("b_door", "OPEN");
  // These three unlocks must outlive the reset, unlike the two object states set above.
  qm.UpdProgressHint(2);
  qm.UpdProgressAnswer(4);
  qm.SetStageClearFlg(1);

  qm.UpdObjectDataReset();

  EXPECT_EQ(db.query_ints("SELECT COUNT(*) FROM ObjectDataSource WHERE stat <> ''"), (std::vector<int64_t>{0}));
  EXPECT_EQ(isclear(), (std::vector<int64_t>{9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(qm.GetProgressHint(2), 1);
  EXPECT_EQ(qm.GetProgressAnswer(4), 1);
  // Hint 1 was not unlocked, so its 9 shows that the 1 read for hint 2 comes from the unlock and
  // not from the reset.
  EXPECT_EQ(qm.GetProgressHint(1), 9);
  EXPECT_EQ(qm.GetStageClearFlg(1), 1);
}

// Objects and checkpoints are reset in one transaction: when the checkpoints cannot be reset,
// the objects keep their states too (a half reset would leave done checkpoints of fresh objects).
TEST_F(QueryManagerTest, ResetIsAllOrNothing) {
  qm.UpdObjectData("item_key", "OPEN");
  ASSERT_EQ(qm.GetObjectData("item_key"), "OPEN");
  // A trigger makes the second statement fail, as a full disk or a lost table would.
  ASSERT_GE(db.execute("CREATE TRIGGER no_reopen BEFORE UPDATE ON ProgressDataSource "
                       "BEGIN SELECT RAISE(ABORT, 'cannot reopen'); END"), 0);
  qm.UpdObjectDataReset();
  // A transaction left open here would also hold up the second reset below, so the failed one has
  // to end its own.
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(qm.GetObjectData("item_key"), "OPEN");
  // OPEN had passed the first of the two item_key checkpoints, and the failed reset leaves that as
  // it was.
  EXPECT_EQ(db.query_ints("SELECT isclear FROM ProgressDataSource WHERE object_name = 'item_key' ORDER BY id"),
            (std::vector<int64_t>{1, 9}));

  // With the trigger gone the same call succeeds, which shows that the failure left the manager
  // usable.
  ASSERT_GE(db.execute("DROP TRIGGER no_reopen"), 0);
  qm.UpdObjectDataReset();
  EXPECT_EQ(qm.GetObjectData("item_key"), "");
  EXPECT_EQ(isclear(), (std::vector<int64_t>{9, 9, 9, 9, 9, 9}));
}

TEST_F(QueryManagerTest, HintAndAnswerUnlocksCoverEveryRowOfTheirNumber) {
  EXPECT_EQ(qm.GetProgressHint(99), 9);  // no row carries it
  EXPECT_EQ(qm.GetProgressAnswer(99), 9);
  qm.UpdProgressHint(3);
  // Hint 3 belongs to two rows, a_box and st01_flag, so one unlock must set both. The answer flag
  // is a separate column and stays 9 until its own update.
  EXPECT_EQ(db.query_ints("SELECT is_hint FROM ProgressDataSource WHERE hint_no = 3"), (std::vector<int64_t>{1, 1}));
  EXPECT_EQ(qm.GetProgressAnswer(3), 9);
  qm.UpdProgressAnswer(3);
  EXPECT_EQ(qm.GetProgressAnswer(3), 1);
}

TEST_F(QueryManagerTest, AreaAndActionReadsComeInIdOrderWithTriggersUnescaped) {
  auto a = qm.GetObjectWithSection("A");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].name, "item_key");
  EXPECT_EQ(a[1].name, "a_box");
  // The sheet's doubled quotes were already undone on loading, so the stored text is say "hi"@now.
  // The read then turns the @ into a comma, which lets a trigger hold a comma without quoting its
  // field.
  EXPECT_EQ(a[1].trigger_data, "say \"hi\",now");
  EXPECT_EQ(a[2].name, "st01_flag");

  auto win = qm.GetObjectWithAction("Win");
  ASSERT_EQ(win.size(), 2u);
  EXPECT_EQ(win[1].name, "b_door");
  EXPECT_EQ(win[1].trigger_data, "code,0712");
  EXPECT_EQ(win[1].section_data, "B");

  EXPECT_TRUE(qm.GetObjectWithSection("H").empty());
  // This read applies no filter and gives all four objects.
  EXPECT_EQ(qm.GetObjectWithNone().size(), 4u);
  auto all = qm.GetObjectDataAll();
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(all.at("a_box"), "");
}

TEST_F(QueryManagerTest, MissingRowsGiveNoValue) {
  EXPECT_EQ(qm.GetObjectData("no_such_object"), "");
  // GetObjectData gives an empty string both for a missing object and for one without a state,
  // such as a_box. This read tells the two apart.
  EXPECT_FALSE(qm.GetObjectDataSource("no_such_object").has_value());
  // A stage without a row reads as 0, which differs from the 9 of a flag that is not set.
  // GetProgressHint, by contrast, answers 9 for a number no row carries.
  EXPECT_EQ(qm.GetStageClearFlg(21), 0);
  EXPECT_EQ(qm.GetHintFlg(21), (std::array<int, 3>{0, 0, 0}));
  qm.UpdObjectData("no_such_object", "OPEN");  // nothing to change, nothing breaks
  EXPECT_EQ(isclear(), (std::vector<int64_t>{9, 9, 9, 9, 9, 9}));
  auto box = qm.GetObjectDataSource("a_box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->id, 2);
  EXPECT_EQ(box->name_jp, "箱");
}

TEST_F(QueryManagerTest, StageClearFlagsReadBackInRowOrder) {
  qm.SetStageClearFlg(1);
  // The index follows row order and not the stage number, so flags[s - 1] is not stage s when the
  // sheet is out of order.
  auto flags = qm.GetAllStageClearFlg();
  EXPECT_EQ(flags[0], 9);  // row 1 is stage 2
  EXPECT_EQ(flags[1], 1);  // row 2 is stage 1
  EXPECT_EQ(flags[19], 9);
  EXPECT_EQ(qm.GetStageClearFlg(1), 1);
  EXPECT_EQ(qm.GetStageClearFlg(2), 9);
}

// One setter call on stage 5 and the flags that stage must show afterwards, starting from 9 in all
// of them.
struct FlagCase {
  const char* what;
  std::function<void(QueryManager&)> set;
  std::array<int, 3> hints;
  std::array<int, 2> answers;
  int story;
};

TEST_F(QueryManagerTest, FlagsChosenByNumberSetOnlyTheirColumn) {
  // Hint numbers run from 1 to 3 and answer numbers from 1 to 2. The cases 0, 4 and 3 lie outside
  // and must leave the row as it was.
  const FlagCase cases[] = {
      {"hint 1", [](QueryManager& q) { q.SetHintFlg(5, 1); }, {1, 9, 9}, {9, 9}, 9},
      {"hint 3", [](QueryManager& q) { q.SetHintFlg(5, 3); }, {9, 9, 1}, {9, 9}, 9},
      {"hint 0", [](QueryManager& q) { q.SetHintFlg(5, 0); }, {9, 9, 9}, {9, 9}, 9},
      {"hint 4", [](QueryManager& q) { q.SetHintFlg(5, 4); }, {9, 9, 9}, {9, 9}, 9},
      {"answer 2", [](QueryManager& q) { q.SetAnserFlg(5, 2); }, {9, 9, 9}, {9, 1}, 9},
      {"answer 3", [](QueryManager& q) { q.SetAnserFlg(5, 3); }, {9, 9, 9}, {9, 9}, 9},
      {"short story", [](QueryManager& q) { q.SethortStoryFlg(5); }, {9, 9, 9}, {9, 9}, 1},
  };
  for (auto& c : cases) {
    // Without a WHERE clause this puts the flags of all stages back to 9, so a flag set by one
    // case cannot satisfy the next.
    db.execute("UPDATE SaveDataSource SET hint1_flg = ?, hint2_flg = ?, hint3_flg = ?, answer1_flg = ?, "
               "answer2_flg = ?, shortstory_flg = ?",
               {9, 9, 9, 9, 9, 9});
    c.set(qm);
    EXPECT_EQ(qm.GetHintFlg(5), c.hints) << c.what;
    EXPECT_EQ(qm.GetAnswerFlg(5), c.answers) << c.what;
    EXPECT_EQ(qm.GetShortStoryFlg(5), c.story) << c.what;
    EXPECT_EQ(qm.GetHintFlg(6), (std::array<int, 3>{9, 9, 9})) << c.what << ": another stage changed";
  }
}

TEST_F(QueryManagerTest, WritesItsTraceLines) {
  // Created after SetUp, so the lines searched for come from the four calls below and not from
  // loading the sheets.
  LogCapture log;
  qm.UpdObjectData("item_key", "OPEN");
  qm.GetObjectData("item_key");
  qm.GetNoClearHintno(1);
  qm.UpdObjectDataReset();
  for (const char* line : {"**** UPD1 **** = ", "  value == OPEN", "**** SELECT2 **** = ", "**** UPD3 **** = ",
                           "GetObjectData === ", "GetNoClearProgressid sql === ", "UpdObjectDataReset",
                           "UpdProgressDataClearReset"})
    EXPECT_TRUE(log.contains(line)) << line << "\n" << log.all();
}

// No fixture here: the manager is built without a database pointer. Reads must give the same
// fallbacks as missing rows, and an update must log the problem and return.
TEST(QueryManagerWithoutDatabase, LogsAndAnswersSafely) {
  LogCapture log;
  QueryManager qm;
  EXPECT_EQ(qm.GetObjectData("x"), "");
  EXPECT_EQ(qm.GetProgressHint(1), 9);
  qm.UpdObjectData("x", "OPEN");
  EXPECT_TRUE(log.contains("dbManager is not set"));
}

}  // namespace
}  // namespace game
