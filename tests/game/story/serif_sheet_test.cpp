// The serif sheet's rules: where a conversation starts and ends, the speaker table, wait
// commands, and the sheet check that names the faults a player would otherwise meet in play.
#include "engine/platform/bundle.hpp"
#include "game/data/csv_reader.hpp"
#include "game/story/serif_sheet.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace game {
namespace {

// Builds rows that differ only in their first cell, the one that holds keys and terminators. The
// fixed "text" in cell 6 has no part in the search.
SheetRows rows_of(std::initializer_list<const char*> first_cells) {
  SheetRows rows;
  for (const char* c : first_cells) rows.push_back({c, "", "", "", "", "", "text"});
  return rows;
}

TEST(SerifRange, FindsTheRunFromTheKeyToTheFirstTerminator) {
  // Ranges are half open. In the first case A is row 1 and 終了 is row 3, giving {1, 4}. A start
  // without a terminator keeps its row and gets the end 0, as in {2, 0}, while an unknown key
  // gives {0, 0}. Row 0 is the heading, so 0 cannot be mistaken for a real start.
  struct Case {
    const char* what;
    SheetRows rows;
    const char* key;
    SerifRange expected;
  } cases[] = {
      {"ends at 終了", rows_of({"key", "A", "", "終了", "B", "終了"}), "A", {1, 4}},
      {"ends at ステージクリア", rows_of({"key", "A", "", "ステージクリア"}), "A", {1, 4}},
      {"the second of two conversations", rows_of({"key", "A", "終了", "B", "", "", "終了"}), "B", {3, 7}},
      {"a key repeated before its terminator starts at the later row",
       rows_of({"key", "A", "", "A", "", "終了"}), "A", {3, 6}},
      {"a key repeated after its terminator: the first run", rows_of({"key", "A", "終了", "A", "終了"}), "A", {1, 3}},
      {"no terminator after the key: start and 0", rows_of({"key", "終了", "A", "", ""}), "A", {2, 0}},
      {"a terminator only before the key does not count", rows_of({"key", "ステージクリア", "A", "wait2"}), "A", {2, 0}},
      {"an unknown key: 0 and 0", rows_of({"key", "A", "終了"}), "Z", {0, 0}},
      {"matching is exact", rows_of({"key", "A ", "終了", "a", "終了"}), "A", {0, 0}},
      {"an empty sheet", {}, "A", {0, 0}},
  };
  for (auto& c : cases) EXPECT_EQ(find_serif_range(c.rows, c.key), c.expected) << c.what;
}

TEST(SerifSpeakers, EveryKeyOfTheTableAndNothingElse) {
  // The last three keys check that matching is exact: a capital letter, a trailing space or a key
  // outside the table gives an empty name and no error.
  struct Case {
    const char* key;
    const char* name;
  } cases[] = {
      {"ane", "ひなた"}, {"ai", "あいちゃん"},  {"ichiro", "いちろう"},    {"titi", "お父さん"},
      {"dagashiya", "だがしや"}, {"radiotaiso", "かんりにんさん"}, {"takeshi", "たけし"}, {"boku", "そうた"},
      {"haha", "お母さん"},  {"baba", "おばあちゃん"}, {"Ane", ""}, {"ane ", ""}, {"kuma", ""},
  };
  for (auto& c : cases) EXPECT_EQ(speaker_name(c.key), c.name) << c.key;
}

TEST(SerifWait, WholeSecondsOnly) {
  // -1 means that no whole number of seconds could be read, while 0 is a valid wait. Callers have
  // to test for a negative result, not for zero. A space before the number is accepted.
  struct Case {
    const char* command;
    int seconds;
  } cases[] = {{"wait2", 2}, {"wait 3", 3}, {"wait10", 10}, {"wait0", 0},   {"wait", -1},
               {"wait1.5", -1}, {"wait-1", -1}, {"waitx", -1}, {"Wait2", -1}};
  for (auto& c : cases) EXPECT_EQ(wait_seconds_of(c.command), c.seconds) << c.command;
}

TEST(SerifSheetCheck, NamesEachFaultWithItsRow) {
  // Row 1 is correct and must add no fault. The rows "wait1.5" and "終了" have a single cell, so the
  // check also has to cope with rows shorter than the heading. The 終了 in row 4 ends A, but B in
  // row 5 has nothing after it.
  SheetRows rows = {
      {"key", "", "", "chara", "name", "event", "text", "color"},
      {"A", "", "", "start:ane", "ane", "", "line", "#ffe08a"},
      {"wait1.5"},
      {"", "", "", "show:ane", "", "", "line", "red"},
      {"終了"},
      {"B", "", "", "", "", "", "no end"},
  };
  auto faults = check_serif_sheet(rows);
  // Stops the test on a wrong count, since the lines below index the list directly. Faults come in
  // row order, and within row 3 the colour comes before the character event.
  ASSERT_EQ(faults.size(), 4u) << ::testing::PrintToString(faults);
  EXPECT_EQ(faults[0], "STAGE row 2: wait command \"wait1.5\" has no whole number of seconds");
  EXPECT_EQ(faults[1], "STAGE row 3: colour \"red\" is not #rrggbb");
  EXPECT_EQ(faults[2], "STAGE row 3: character event \"show:ane\" is neither start: nor end:");
  EXPECT_EQ(faults[3], "STAGE row 5: conversation \"B\" has no \"終了\" or \"ステージクリア\" after it");
}

TEST(SerifSheetCheck, TheShippedSheetHasNoFaults) {
  // Reads the sheet from the real content folder, in binary mode so that the parser gets its line
  // ends unchanged.
  std::ifstream in(engine::content_folder() / "bundles" / "myresources" / "STAGE.csv", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  const SheetRows rows = CSVReader().ParseCSV(ss.str());
  // An empty parse would have no faults either, so first make sure that there are rows below the
  // heading.
  ASSERT_GT(rows.size(), 1u);
  EXPECT_EQ(check_serif_sheet(rows), std::vector<std::string>{});
}

}  // namespace
}  // namespace game
