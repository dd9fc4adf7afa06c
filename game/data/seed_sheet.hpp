#pragma once
// Reading and checking a seed sheet ("SAVEDATA", "OBJECTDATA", "PROGRESS") before any of it goes
// into the database. A sheet is taken whole or refused whole, so a spreadsheet server that
// answers with an error page, half a sheet or a flood of rows never commits a partial set.
//
// The text goes through the one quoting-aware CSV reader (CSVReader): quoted fields, doubled
// quotes, quoted commas and line breaks, "" as an empty field, CR LF, a leading BOM. The sheet is
// refused (with a reason naming the sheet and the row) when:
// - it is not text (a NUL or another control byte, or bytes that are not UTF-8), or an HTML page;
// - its header does not name the table's columns in order (the checkpoint sheet's hint number
//   column is headed "STAGE", which the stage loader relies on; "hint_no" is taken too);
// - a row has fewer fields than the table's columns, or a non-integer in an integer column;
// - no usable row is left, or there are more rows than `max_rows` (when set);
// - a required row is missing: the stage rows 1 to 20 of "SAVEDATA", an object name in every row
//   of "OBJECTDATA" and "PROGRESS".
// Rows whose every field is empty (a spreadsheet's blank row) are skipped. Fields beyond the
// table's columns are ignored. Pure functions; any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct SeedSheetLimits {
  size_t max_rows = 0;  // 0: no limit
};

struct SeedSheet {
  std::string_view table;  // "SaveDataSource", ...
  std::string_view sheet;  // "SAVEDATA", ...
  // The data rows, each with exactly the table's columns after `id`, in sheet order.
  std::vector<std::vector<std::string>> rows;
  int blank_rows = 0;
  // Why the sheet cannot be used; empty when it can.
  std::string refused;
  bool ok() const { return refused.empty(); }
};

inline constexpr size_t kRequiredStageRows = 20;

// The seed sheet that fills a table ("SaveDataSource" -> "SAVEDATA"); empty for other names.
std::string_view seed_sheet_of_table(std::string_view table);
// The columns a seed row fills, in order (the record's fields after `id`).
std::vector<std::string_view> seed_columns(std::string_view table);

SeedSheet read_seed_sheet(std::string_view text, std::string_view table, const SeedSheetLimits& limits = {});

// Why `text` is not a text sheet (a NUL or control byte, bytes that are not UTF-8), or empty.
std::string not_text_reason(std::string_view text);

}  // namespace game
