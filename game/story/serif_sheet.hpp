#pragma once
// The serif sheet "STAGE": one CSV table shared by every stage, in which a conversation is a run
// of rows from a row whose first cell is the conversation key to a terminator row ("終了" or
// "ステージクリア"). Rows are numbered from 0 in file order, a heading row included; that number
// is what the dialogue's progress and completion events carry.
//
// Columns: 0 command (key, "終了", "ステージクリア", "wait" + seconds, or anything else for an
// ordinary line), 3 character event ("start:name", "end:name", "end:all"), 4 speaker key,
// 5 event ("event:" + stage method), 6 text, 7 colour ("#ffffff" when empty), 9 text size (read
// only by the standalone line-list builder). Columns 1, 2 and 8 are the authors' notes.
#include <string>
#include <string_view>
#include <vector>

namespace game {

using SheetRows = std::vector<std::vector<std::string>>;

namespace serif_col {
inline constexpr size_t Command = 0;
inline constexpr size_t Chara = 3;
inline constexpr size_t Name = 4;
inline constexpr size_t Event = 5;
inline constexpr size_t Text = 6;
inline constexpr size_t Color = 7;
inline constexpr size_t Size = 9;
}  // namespace serif_col

inline constexpr std::string_view kSerifEnd = "終了";
inline constexpr std::string_view kSerifStageClear = "ステージクリア";
inline constexpr std::string_view kSerifWhite = "#ffffff";

// A cell of the sheet; the empty text for a row that is too short or a row that does not exist.
const std::string& sheet_cell(const SheetRows& rows, size_t row, size_t col);

// The rows of conversation `key`: `start` is its first row, `end` the terminator's row + 1.
// Not found: 0 and 0. Found without a terminator after it: start and 0. A key that occurs again
// before the terminator starts the conversation at the later row.
struct SerifRange {
  int start = 0;
  int end = 0;
  bool operator==(const SerifRange&) const = default;
};
SerifRange find_serif_range(const SheetRows& rows, std::string_view key);

// The name tag of a speaker key ("ane" -> "ひなた"); the empty text for any other key.
std::string speaker_name(std::string_view key);

// The seconds of a wait command ("wait2" -> 2); -1 when the rest is not a whole number.
int wait_seconds_of(std::string_view command);

// Faults of a serif sheet that would show up during play, one message a fault naming the sheet
// and the row: a wait command without whole seconds, a colour that a colour tag cannot take,
// a character event with an unknown command word, a conversation without a terminator. A first
// row whose command cell is "key" is the sheet's heading and is not checked.
std::vector<std::string> check_serif_sheet(const SheetRows& rows, std::string_view sheet = "STAGE");

// Whether a colour cell can go into a rich-text colour tag ("#rrggbb" or "#rrggbbaa").
bool is_tag_colour(std::string_view c);

}  // namespace game
