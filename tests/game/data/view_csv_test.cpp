#include "game/data/http_csv_loader.hpp"

#include "data_fixtures.hpp"

#include <gtest/gtest.h>

namespace game {
namespace {

using testing::LogCapture;
using testing::TempFolder;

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

TEST_F(ViewCSVTest, SeedFieldsLoseTheirQuotesExceptAnEmptyPair) {
  const std::string sheet =
      "name_jp,name,stat,section_data,action_data,trigger_data\r\n"
      "\"箱\",\"a_box\",\"\",\"A\",\"Win\",\"\"\"x\"\"\"\n"   // spreadsheet export: every field quoted
      "棚,a_shelf,,A,Win,\"a,b\"\r"                              // a quoted comma splits the field
      "扉,a_door,OPEN,B,Gimmick,code@12\n";
  loader.ViewCSV(sheet, "ObjectDataSource");
  auto rows = db.query<ObjectDataSource>("SELECT * FROM ObjectDataSource ORDER BY id");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].name_jp, "箱");
  EXPECT_EQ(rows[0].name, "a_box");
  EXPECT_EQ(rows[0].stat, "\"\"");          // exactly two quotes stay
  EXPECT_EQ(rows[0].trigger_data, "x");     // every leading and trailing quote goes
  EXPECT_EQ(rows[1].stat, "");
  EXPECT_EQ(rows[1].trigger_data, "a");     // "b" was a seventh field, ignored
  EXPECT_EQ(rows[2].name, "a_door");
  EXPECT_EQ(rows[2].trigger_data, "code@12");
}

TEST_F(ViewCSVTest, IntegerFieldsAreStoredAsIntegersInSheetOrder) {
  loader.ViewCSV("stage,clear,h1,h2,h3,a1,a2,ss,m1,m2,m3,m4\n"
                 "3,9,9,9,9,9,9,9,9,9,9,9\n"
                 "\"1\",\"1\",\"9\",\"9\",\"9\",\"9\",\"9\",\"9\",\"9\",\"9\",\"9\",\"9\",extra\n",
                 "SaveDataSource");
  auto types = db.query_rows("SELECT typeof(stage), typeof(stageclear_flg), stage FROM SaveDataSource ORDER BY id");
  ASSERT_TRUE(types);
  ASSERT_EQ(types->size(), 2u);
  EXPECT_EQ((*types)[0][0].as_text(), "integer");
  EXPECT_EQ((*types)[1][1].as_text(), "integer");
  EXPECT_EQ((*types)[0][2].as_int(), 3);
  EXPECT_EQ((*types)[1][2].as_int(), 1);
}

struct BadLineCase {
  const char* what;
  std::string table;
  std::string sheet;
  std::string line;
  std::string message;
};

std::ostream& operator<<(std::ostream& os, const BadLineCase& c) { return os << c.what; }

class ViewCSVBadLine : public ViewCSVTest, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(ViewCSVBadLine, IsSkippedWithItsSheetAndLineNamed) {
  const auto& c = GetParam();
  LogCapture log;
  const std::string good_object = "棚,a_shelf,,A,Win,";
  const std::string good_progress = "a_shelf,CHECK,9,9,9,1,1";
  const std::string good_save = "1,9,9,9,9,9,9,9,9,9,9,9";
  const std::string& good = c.table == "ObjectDataSource" ? good_object
                            : c.table == "ProgressDataSource" ? good_progress
                                                              : good_save;
  auto r = loader.ViewCSV("header\n" + good + "\n" + c.line + "\n" + good + "\n", c.table);
  EXPECT_EQ(r.inserted, 2) << c.what;
  EXPECT_EQ(r.skipped, 1) << c.what;
  EXPECT_TRUE(log.contains("sheet " + c.sheet + " line 3")) << log.all();
  EXPECT_TRUE(log.contains(c.message)) << log.all();
  // The rows around the bad line keep consecutive ids.
  EXPECT_EQ(db.query_ints("SELECT id FROM \"" + c.table + "\" ORDER BY id"), (std::vector<int64_t>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewCSVBadLine,
    ::testing::Values(
        BadLineCase{"object line of five fields", "ObjectDataSource", "OBJECTDATA", "扉,a_door,,B,Win",
                    "has 5 fields, 6 are needed"},
        BadLineCase{"progress line of six fields", "ProgressDataSource", "PROGRESS", "a_door,OPEN,9,9,9,2",
                    "has 6 fields, 7 are needed"},
        BadLineCase{"stage line of one field", "SaveDataSource", "SAVEDATA", "2", "has 1 fields, 12 are needed"},
        BadLineCase{"an empty line in the middle", "SaveDataSource", "SAVEDATA", "", "is blank; skipped"},
        BadLineCase{"hint number that is no integer", "ProgressDataSource", "PROGRESS", "a_door,OPEN,9,9,9,two,1",
                    "hint_no must be an integer, not \"two\""}));

TEST_F(ViewCSVTest, RaisesTheInsertEventOfItsTableOnly) {
  std::vector<std::string> raised;
  loader.CompleteInsertHandler.add([&] { raised.push_back("save"); });
  loader.ObjectCompleteInsertHandler.add([&] { raised.push_back("object"); });
  loader.ProgressCompleteInsertHandler.add([&] { raised.push_back("progress"); });

  loader.ViewCSV("h\na,b,c,d,e,f\n", "ObjectDataSource");
  loader.ViewCSV("h\n", "ProgressDataSource");  // a header alone still completes
  LogCapture log;
  auto r = loader.ViewCSV("h\n1,2\n", "HintDataSource");
  EXPECT_FALSE(r.known_table);
  EXPECT_TRUE(log.contains("HintDataSource"));
  EXPECT_EQ(raised, (std::vector<std::string>{"object", "progress"}));
}

TEST_F(ViewCSVTest, BlankSpreadsheetRowsAreLeftOutQuietly) {
  LogCapture log;
  // A plain blank row, and the same row as a spreadsheet export writes it.
  auto r = loader.ViewCSV("h\na_shelf,CHECK,9,9,9,1,1\n,,,,,,\n\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n", "ProgressDataSource");
  EXPECT_EQ(r.inserted, 1);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_FALSE(log.contains("are needed"));
}

TEST(ViewCSVSplit, LinesBreakAtCrLfCrAndLfWithoutATrailingEmptyLine) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(HttpCsvLoader::split_lines("a\r\nb\rc\nd\n"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(HttpCsvLoader::split_lines("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(HttpCsvLoader::split_lines(""), V{});
}

}  // namespace
}  // namespace game
