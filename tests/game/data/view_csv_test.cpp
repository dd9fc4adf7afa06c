/*
 * Feeds sheet text to HttpCsvLoader::ViewCSV and checks what reaches the database. The text is
 * split into fields, the header and rows are checked, and the sheet is then inserted whole or
 * refused with a reason. An insert event follows in both cases if the table is known, so callers
 * must look at the result to tell them apart. The fixture creates the three tables first, and a
 * parameterised suite holds the refused sheets.
 */
#include "game/data/http_csv_loader.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

namespace game {
namespace {

using testing::LogCapture;
using testing::TempFolder;

const std::string kObjectHeader = "name_jp,name,stat,section_data,action_data,trigger_data\n";
// The sixth column is headed STAGE but fills hint_no, the name used in the error for a bad number
// there.
const std::string kProgressHeader = "object_name,clear_stat,is_hint,is_answer,isclear,STAGE,stage_no\n";
const std::string kSaveHeader =
    "stage,stageclear_flg,hint1_flg,hint2_flg,hint3_flg,answer1_flg,answer2_flg,shortstory_flg,minigame1_flg,"
    "minigame2_flg,minigame3_flg,minigame4_flg\n";

// The twenty stage rows every SAVEDATA needs.
std::string twenty_stages() {
  // Each line has the stage number and eleven 9s, matching the twelve columns of kSaveHeader.
  std::string out;
  for (int s = 1; s <= 20; ++s) out += std::to_string(s) + ",9,9,9,9,9,9,9,9,9,9,9\n";
  return out;
}

// Each test gets a new folder and database, so row counts and ids start afresh. The loader holds
// the address of db and is declared after it.
class ViewCSVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.create_table<SaveDataSource>());
    ASSERT_TRUE(db.create_table<ObjectDataSource>());
    ASSERT_TRUE(db.create_table<ProgressDataSource>());
  }
  TempFolder tmp;
  SqlDatabase db{tmp.path()};
  HttpCsvLoader loader{&db};
};

TEST_F(ViewCSVTest, SeedFieldsAreReadByTheQuotingRules) {
  // The sheet starts with a UTF-8 byte order mark. It has to be dropped before the header check,
  // or the first column name would not match name_jp.
  const std::string sheet = "\xEF\xBB\xBF" + kObjectHeader +
                            "\"箱\",\"a_box\",\"\",\"A\",\"Win\",\"\"\"x\"\"\"\r\n"  // every field quoted, CR LF
                            "棚,a_shelf,,A,Win,\"a,b\"\n"                           // a quoted comma stays in its field
                            "扉,a_door,OPEN,B,Gimmick,\"two\nlines\"\n"             // and so does a line break
                            "窓,a_window,,C,Win,code@12,ignored\n";                 // fields beyond the six are ignored
  auto r = loader.ViewCSV(sheet, "ObjectDataSource");
  EXPECT_TRUE(r.refused.empty()) << r.refused;
  auto rows = db.query<ObjectDataSource>("SELECT * FROM ObjectDataSource ORDER BY id");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].name_jp, "箱");
  EXPECT_EQ(rows[0].name, "a_box");
  EXPECT_EQ(rows[0].stat, "");             // "" is an empty cell
  // The cell is written with three quotes on either side of x. The outer one encloses the field
  // and the inner pair stands for one quote, which leaves "x" with its quotes.
  EXPECT_EQ(rows[0].trigger_data, "\"x\"");  // doubled quotes are one quote
  EXPECT_EQ(rows[1].trigger_data, "a,b");
  EXPECT_EQ(rows[2].trigger_data, "two\nlines");
  EXPECT_EQ(rows[3].name, "a_window");
  // The @ is stored as written; turning it into a comma is left to the reads in QueryManager.
  EXPECT_EQ(rows[3].trigger_data, "code@12");
}

TEST_F(ViewCSVTest, IntegerFieldsAreStoredAsIntegersInSheetOrder) {
  // Stage 21 comes first and has a thirteenth field. The row is still taken, because the sheet
  // needs stages 1 to 20 but may hold others, and surplus fields are ignored.
  auto r = loader.ViewCSV(kSaveHeader + "\"21\",\"1\",9,9,9,9,9,9,9,9,9,9,extra\n" + twenty_stages(), "SaveDataSource");
  EXPECT_EQ(r.inserted, 21) << r.refused;
  // typeof gives the type SQLite really stored, so quoted numbers such as "21" are shown to be
  // kept as integers and not as text. Ordering by id shows that stage 21 stays ahead of stage 1.
  auto types = db.query_rows("SELECT typeof(stage), typeof(stageclear_flg), stage FROM SaveDataSource ORDER BY id");
  ASSERT_TRUE(types);
  ASSERT_EQ(types->size(), 21u);
  EXPECT_EQ((*types)[0][0].as_text(), "integer");
  EXPECT_EQ((*types)[0][1].as_text(), "integer");
  EXPECT_EQ((*types)[0][2].as_int(), 21);
  EXPECT_EQ((*types)[1][2].as_int(), 1);
}

struct RefusedCase {
  const char* what;
  std::string table;
  std::string text;
  std::string reason;  // part of the logged reason
};
// GoogleTest uses this operator to print the parameter, so a failing case shows its description
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.what; }

// The leading :: is needed because inside game the name testing finds the project's own
// game::testing, which holds the fixtures.
class ViewCSVRefused : public ViewCSVTest, public ::testing::WithParamInterface<RefusedCase> {};

// A sheet is taken whole or not at all: a bad part refuses it, nothing is inserted, the reason is
// logged with the sheet, and the insert event still comes so that the caller can fall back.
TEST_P(ViewCSVRefused, InsertsNothingAndSaysWhy) {
  const auto& c = GetParam();
  LogCapture log;
  bool raised = false;
  // One flag serves all three events because the cases cover different tables. That the right
  // event comes is checked in RaisesTheInsertEventOfItsTableOnly.
  loader.CompleteInsertHandler.add([&] { raised = true; });
  loader.ObjectCompleteInsertHandler.add([&] { raised = true; });
  loader.ProgressCompleteInsertHandler.add([&] { raised = true; });
  // A low limit lets the case with 31 objects go over it by a single row, while the other sheets
  // stay below.
  loader.seed_limits.max_rows = 30;
  auto r = loader.ViewCSV(c.text, c.table);
  EXPECT_NE(r.refused.find(c.reason), std::string::npos) << r.refused;
  EXPECT_EQ(r.inserted, 0);
  // The fallback -1 keeps a failed count from passing as an empty table.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM \"" + c.table + "\"").value_or(-1), 0);
  EXPECT_TRUE(raised);
  EXPECT_TRUE(log.contains("refused: " + r.refused)) << log.all();
  EXPECT_TRUE(log.contains("sheet " + std::string(seed_sheet_of_table(c.table)))) << log.all();
}

// The rows are valid and have different names, so their number is the one thing that can refuse
// the sheet.
std::string many_objects(int n) {
  std::string out = kObjectHeader;
  for (int i = 0; i < n; ++i) out += "物,a_obj" + std::to_string(i) + ",,A,Win,\n";
  return out;
}

// Row numbers in the reasons count the header as row 1, so the second object of the first case is
// row 3. The HTML case begins with a line break and spaces, which must not hide the markup. The
// binary case passes its length of 6 because the string would otherwise end at the first zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewCSVRefused,
    ::testing::Values(
        RefusedCase{"an object row of five fields", "ObjectDataSource",
                    kObjectHeader + "棚,a_shelf,,A,Win,\n扉,a_door,,B,Win\n", "row 3 has 5 fields, 6 are needed"},
        RefusedCase{"a checkpoint row of six fields", "ProgressDataSource", kProgressHeader + "a_door,OPEN,9,9,9,2\n",
                    "row 2 has 6 fields, 7 are needed"},
        RefusedCase{"a hint number that is no integer", "ProgressDataSource",
                    kProgressHeader + "a_door,OPEN,9,9,9,two,1\n", "hint_no must be a whole number, not \"two\""},
        RefusedCase{"a row without an object name", "ObjectDataSource", kObjectHeader + "棚,,,A,Win,\n",
                    "row 2 has no object name"},
        RefusedCase{"a header of other columns", "ObjectDataSource", "a,b,c,d,e,f\n棚,a_shelf,,A,Win,\n",
                    "header lacks the column \"name_jp\" in column 1"},
        RefusedCase{"a header too short", "ProgressDataSource", "object_name,clear_stat\na,b\n",
                    "header lacks the column \"is_hint\" in column 3 (it has none)"},
        RefusedCase{"an HTML page", "SaveDataSource", "\n  <!DOCTYPE html><html><body>Sign in</body></html>\n",
                    "HTML"},
        RefusedCase{"binary bytes", "ObjectDataSource", kObjectHeader + std::string("PK\x03\x04\0\0", 6),
                    "not text"},
        RefusedCase{"bytes that are not UTF-8", "ObjectDataSource", kObjectHeader + "\xff\xfe,a,,A,Win,\n",
                    "not UTF-8"},
        RefusedCase{"an empty body", "ObjectDataSource", "", "it is empty"},
        RefusedCase{"the header line only", "ProgressDataSource", kProgressHeader, "no usable rows"},
        RefusedCase{"blank rows only", "ProgressDataSource", kProgressHeader + ",,,,,,\n\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n",
                    "no usable rows"},
        RefusedCase{"far more rows than allowed", "ObjectDataSource", many_objects(31), "more than 30 rows"},
        RefusedCase{"stage rows missing", "SaveDataSource", kSaveHeader + "1,9,9,9,9,9,9,9,9,9,9,9\n",
                    "stage rows 1 to 20 are required; missing 2, 3"}));

TEST_F(ViewCSVTest, RaisesTheInsertEventOfItsTableOnly) {
  std::vector<std::string> raised;
  loader.CompleteInsertHandler.add([&] { raised.push_back("save"); });
  loader.ObjectCompleteInsertHandler.add([&] { raised.push_back("object"); });
  loader.ProgressCompleteInsertHandler.add([&] { raised.push_back("progress"); });

  // The letters a to f make one valid object of six fields, so this event follows a real insert.
  loader.ViewCSV(kObjectHeader + "a,b,c,d,e,f\n", "ObjectDataSource");
  loader.ViewCSV(kProgressHeader, "ProgressDataSource");  // refused, but still completes
  LogCapture log;
  // An unknown table raises no event, so the list below keeps its two entries; the problem shows
  // in known_table and the log.
  auto r = loader.ViewCSV("h\n1,2\n", "HintDataSource");
  EXPECT_FALSE(r.known_table);
  EXPECT_TRUE(log.contains("HintDataSource"));
  EXPECT_EQ(raised, (std::vector<std::string>{"object", "progress"}));
}

TEST_F(ViewCSVTest, BlankSpreadsheetRowsAreLeftOutQuietly) {
  LogCapture log;
  // A plain blank row, and the same row as a spreadsheet export writes it.
  auto r = loader.ViewCSV(kProgressHeader + "a_shelf,CHECK,9,9,9,1,1\n,,,,,,\n\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n",
                          "ProgressDataSource");
  EXPECT_EQ(r.inserted, 1);
  // Both blank forms count as skipped, whether the seven fields are bare or written as quoted
  // empty strings. One real row beside them is enough for the sheet to be accepted.
  EXPECT_EQ(r.skipped, 2);
  EXPECT_TRUE(r.refused.empty());
}

TEST(ViewCSVSplit, LinesBreakAtCrLfCrAndLfWithoutATrailingEmptyLine) {
  using V = std::vector<std::string_view>;
  // CR LF must count as one break; taken as two, it would put an empty line between a and b. The
  // final LF ends d and starts no further line.
  EXPECT_EQ(HttpCsvLoader::split_lines("a\r\nb\rc\nd\n"), (V{"a", "b", "c", "d"}));
  // An empty line in the middle is kept, unlike one after the last break.
  EXPECT_EQ(HttpCsvLoader::split_lines("a\n\nb"), (V{"a", "", "b"}));
  // Empty text gives no lines at all, not a single empty one.
  EXPECT_EQ(HttpCsvLoader::split_lines(""), V{});
}

}  // namespace
}  // namespace game
