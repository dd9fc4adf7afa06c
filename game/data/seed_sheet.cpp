/*
 * Turns the text of one seed sheet into rows that match a table's columns, or into a reason for
 * refusing it. The column list comes from the record descriptions, so names, order and integer
 * types follow the table definition. Checks go from the whole text to the header, then to each
 * row, and finally to the set of stages found. The first failure stops the reading, and the public
 * entry point then drops any rows gathered so far.
 */
#include "game/data/seed_sheet.hpp"

#include "game/data/csv_reader.hpp"
#include "game/data/records.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace game {
namespace {

struct Column {
  std::string_view name;
  bool is_int;
};

// Starts at index 1 to leave out `id`, which sheets do not carry. Sheet column 0 is therefore
// record field 1.
template <Record T>
std::vector<Column> columns_of() {
  std::vector<Column> out;
  for (size_t i = 1; i < TableDesc<T>::fields.size(); ++i)
    out.push_back({TableDesc<T>::fields[i].name, TableDesc<T>::fields[i].is_int()});
  return out;
}

// An unknown table gives an empty list, which read_rows takes as its signal to refuse.
std::vector<Column> table_columns(std::string_view table) {
  if (table == TableDesc<SaveDataSource>::name) return columns_of<SaveDataSource>();
  if (table == TableDesc<ObjectDataSource>::name) return columns_of<ObjectDataSource>();
  if (table == TableDesc<ProgressDataSource>::name) return columns_of<ProgressDataSource>();
  return {};
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An integer cell holds decimal digits, a sign allowed, blanks around it (SQLite reads those).
bool is_integer_text(std::string_view s) {
  s = trim(s);
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  // At most 18 digits are accepted, so the value fits a 64-bit integer and the later strtoll
  // cannot overflow. " -5 " passes; "+", "1.5" and an empty cell do not.
  return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool header_names(std::string_view found, std::string_view column) {
  found = trim(found);
  if (found == column) return true;
  // The checkpoint sheet heads its hint numbers "STAGE": the stage loader skips that line by it.
  return column == "hint_no" && found == "STAGE";
}

std::string shown(std::string_view s) {
  std::string out(s.substr(0, 40));
  if (s.size() > 40) out += "…";
  return out;
}

}  // namespace

std::string_view seed_sheet_of_table(std::string_view table) {
  if (table == TableDesc<SaveDataSource>::name) return "SAVEDATA";
  if (table == TableDesc<ObjectDataSource>::name) return "OBJECTDATA";
  if (table == TableDesc<ProgressDataSource>::name) return "PROGRESS";
  return {};
}

std::vector<std::string_view> seed_columns(std::string_view table) {
  std::vector<std::string_view> out;
  for (auto& c : table_columns(table)) out.push_back(c.name);
  return out;
}

// Walks the text one character at a time and stops at the first bad byte, giving its offset from
// 0. Tab, line feed and carriage return are the control bytes let through.
std::string not_text_reason(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b == 0 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)
        return "it is not text (control byte " + std::to_string(b) + " at byte " + std::to_string(i) + ")";
      ++i;
      continue;
    }
    // The high bits of the lead byte give the sequence length. For E3 81 82, E3 & F0 is E0, so the
    // length is 3 and the next two bytes must each have the form 10xxxxxx. A stray continuation
    // byte gets length 0 and is refused.
    size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len != 0 && i + len <= s.size() && !(b == 0xC0 || b == 0xC1 || b > 0xF4);
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && len == 3) {  // no overlong forms, no surrogates
      const auto b1 = static_cast<unsigned char>(s[i + 1]);
      // E0 followed by a byte below A0 encodes a value that fits in two bytes. ED followed by A0
      // or more falls in the surrogate range D800 to DFFF.
      ok = !(b == 0xE0 && b1 < 0xA0) && !(b == 0xED && b1 >= 0xA0);
    }
    if (ok && len == 4) {
      const auto b1 = static_cast<unsigned char>(s[i + 1]);
      // F0 followed by a byte below 90 encodes a value that fits in three bytes. F4 followed by 90
      // or more lies beyond U+10FFFF, the last Unicode code point.
      ok = !(b == 0xF0 && b1 < 0x90) && !(b == 0xF4 && b1 >= 0x90);
    }
    if (!ok) return "it is not UTF-8 text (bad byte at " + std::to_string(i) + ")";
    i += len;
  }
  return {};
}

namespace {
SeedSheet read_rows(std::string_view text, std::string_view table, const SeedSheetLimits& limits) {
  SeedSheet out;
  out.table = table;
  out.sheet = seed_sheet_of_table(table);
  const auto columns = table_columns(table);
  if (columns.empty()) {
    out.refused = "no seed sheet fills a table named \"" + std::string(table) + "\"";
    return out;
  }
  // The byte order mark has to go first, or it would stick to the first header name and the
  // comparison would fail.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (auto why = not_text_reason(text); !why.empty()) {
    out.refused = why;
    return out;
  }
  std::string_view head = text;
  while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n'))
    head.remove_prefix(1);
  if (head.starts_with("<")) {
    out.refused = "it is an HTML or XML page, not a CSV sheet";
    return out;
  }
  auto rows = CSVReader().ParseCSV(text);
  if (rows.empty()) {
    out.refused = "it is empty";
    return out;
  }
  const auto& header = rows[0];
  for (size_t c = 0; c < columns.size(); ++c) {
    // Columns are matched by position, not searched for, so the right names in another order are
    // refused. Further header columns to the right are not looked at.
    if (c >= header.size() || !header_names(header[c], columns[c].name)) {
      out.refused = "its header lacks the column \"" + std::string(columns[c].name) + "\" in column " +
                    std::to_string(c + 1) +
                    (c < header.size() ? " (it has \"" + shown(header[c]) + "\")" : std::string(" (it has none)"));
      return out;
    }
  }
  std::set<long long> stages;
  for (size_t r = 1; r < rows.size(); ++r) {
    auto& fields = rows[r];
    // Counts parsed rows from 1 with the header as row 1, so the first data row is reported as
    // "row 2". A quoted line break does not start a new row.
    const std::string where = "row " + std::to_string(r + 1);
    // Tested before the field count, so a blank line with too few fields is skipped instead of
    // refusing the sheet. Only truly empty fields count: a cell holding a space makes the row a
    // real one.
    if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) {
      ++out.blank_rows;
      continue;
    }
    if (fields.size() < columns.size()) {
      out.refused = where + " has " + std::to_string(fields.size()) + " fields, " + std::to_string(columns.size()) +
                    " are needed";
      return out;
    }
    fields.resize(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      // An empty integer cell is accepted and stays empty text in the row.
      if (columns[c].is_int && !fields[c].empty() && !is_integer_text(fields[c])) {
        out.refused = where + ": " + std::string(columns[c].name) + " must be a whole number, not \"" + shown(fields[c]) + "\"";
        return out;
      }
    }
    // Only the stage table begins with "stage". A row without a stage number is kept, but it does
    // not count towards the required stages.
    if (columns[0].name == "stage") {
      if (!fields[0].empty()) stages.insert(std::strtoll(std::string(trim(fields[0])).c_str(), nullptr, 10));
    } else if (trim(fields[columns[0].name == "name_jp" ? 1 : 0]).empty()) {
      out.refused = where + " has no object name";
      return out;
    }
    out.rows.push_back(std::move(fields));
    // Tested after the row is added, so a limit of 5 accepts five rows and refuses at the sixth.
    // Stopping here avoids checking the rest of a flood.
    if (limits.max_rows && out.rows.size() > limits.max_rows) {
      out.refused = "it has more than " + std::to_string(limits.max_rows) + " rows, far more than the game's own sheet";
      out.rows.clear();
      return out;
    }
  }
  if (out.rows.empty()) {
    out.refused = "it has no usable rows";
    return out;
  }
  if (table == TableDesc<SaveDataSource>::name) {
    std::string missing;
    // Looks for each number from 1 to 20, so repeated or higher stage numbers cannot make up for a
    // gap.
    for (int s = 1; s <= int(kRequiredStageRows); ++s)
      if (!stages.count(s)) missing += (missing.empty() ? "" : ", ") + std::to_string(s);
    if (!missing.empty()) {
      out.refused = "the stage rows 1 to " + std::to_string(kRequiredStageRows) + " are required; missing " + missing;
      out.rows.clear();
      return out;
    }
  }
  return out;
}

}  // namespace

SeedSheet read_seed_sheet(std::string_view text, std::string_view table, const SeedSheetLimits& limits) {
  SeedSheet out = read_rows(text, table, limits);
  if (!out.ok()) out.rows.clear();  // refused whole: nothing of it is used
  return out;
}

}  // namespace game
