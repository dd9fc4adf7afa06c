#include "game/story/serif_sheet.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <utility>

namespace game {

const std::string& sheet_cell(const SheetRows& rows, size_t row, size_t col) {
  static const std::string empty;
  if (row >= rows.size() || col >= rows[row].size()) return empty;
  return rows[row][col];
}

SerifRange find_serif_range(const SheetRows& rows, std::string_view key) {
  int start = -1;
  // The heading row of the sheet ("key", "memo1", ...) names the columns; it holds no line.
  const size_t first = sheet_cell(rows, 0, serif_col::Command) == "key" ? 1 : 0;
  for (size_t r = first; r < rows.size(); ++r) {
    const std::string& c0 = sheet_cell(rows, r, serif_col::Command);
    if (c0 == key) {
      start = int(r);  // a later occurrence before the terminator wins
      continue;
    }
    if (start >= 0 && (c0 == kSerifEnd || c0 == kSerifStageClear)) return {start, int(r) + 1};
  }
  return start >= 0 ? SerifRange{start, 0} : SerifRange{0, 0};
}

std::string speaker_name(std::string_view key) {
  // The cast and their name tags as content/STORY.md fixes them: names, not "ぼく" or
  // "お姉ちゃん", and in kana where a child reader would not know the kanji.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kNames = {{
      {"ane", "ひなた"},
      {"ai", "あいちゃん"},
      {"ichiro", "いちろう"},
      {"titi", "お父さん"},
      {"dagashiya", "だがしや"},
      {"radiotaiso", "かんりにんさん"},
      {"takeshi", "たけし"},
      {"boku", "そうた"},
      {"haha", "お母さん"},
      {"baba", "おばあちゃん"},
  }};
  for (auto& [k, name] : kNames)
    if (k == key) return std::string(name);
  return {};
}

int wait_seconds_of(std::string_view command) {
  if (!command.starts_with("wait")) return -1;
  std::string_view n = command.substr(4);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  if (n.empty() || n.size() > 6) return -1;
  int v = 0;
  for (char c : n) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool is_tag_colour(std::string_view c) {
  if (c.size() != 7 && c.size() != 9) return false;
  if (c[0] != '#') return false;
  for (size_t i = 1; i < c.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(c[i]))) return false;
  return true;
}

std::vector<std::string> check_serif_sheet(const SheetRows& rows, std::string_view sheet) {
  std::vector<std::string> out;
  // Rows are reported 0-based, as the dialogue's events and the stage scripts count them.
  std::string open_key;
  int open_row = -1;
  // The heading row of the sheet ("key", "memo1", ...) names the columns; it holds no line.
  const size_t first = sheet_cell(rows, 0, serif_col::Command) == "key" ? 1 : 0;
  for (size_t r = first; r < rows.size(); ++r) {
    const std::string& c0 = sheet_cell(rows, r, serif_col::Command);
    if (c0.starts_with("wait") && wait_seconds_of(c0) < 0)
      out.push_back(fmt::format("{} row {}: wait command \"{}\" has no whole number of seconds", sheet, r, c0));
    const std::string& colour = sheet_cell(rows, r, serif_col::Color);
    if (!colour.empty() && !is_tag_colour(colour))
      out.push_back(fmt::format("{} row {}: colour \"{}\" is not #rrggbb", sheet, r, colour));
    const std::string& chara = sheet_cell(rows, r, serif_col::Chara);
    if (auto colon = chara.find(':'); colon != std::string::npos) {
      std::string_view word = std::string_view(chara).substr(0, colon);
      if (word != "start" && word != "end")
        out.push_back(fmt::format("{} row {}: character event \"{}\" is neither start: nor end:", sheet, r, chara));
    }
    if (c0 == kSerifEnd || c0 == kSerifStageClear) {
      open_row = -1;
    } else if (open_row < 0 && !c0.empty() && !c0.starts_with("wait")) {
      // The first command cell after a terminator: a conversation key (or the heading row).
      open_key = c0;
      open_row = int(r);
    }
  }
  if (open_row >= 0)
    out.push_back(fmt::format("{} row {}: conversation \"{}\" has no \"終了\" or \"ステージクリア\" after it", sheet,
                              open_row, open_key));
  return out;
}

}  // namespace game
