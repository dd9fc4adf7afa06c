// The conversation sheet: parsing, the sheet check and the conversation look-ups on any text.
#include "fuzz_common.hpp"
#include "game/data/csv_reader.hpp"
#include "game/story/serif_sheet.hpp"

#include <cstdlib>

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto rows = game::CSVReader().ParseCSV(fuzz_text(data, size));
  (void)game::check_serif_sheet(rows, "FUZZ");
  // Only the first 32 rows supply keys, but each look-up still gets the whole sheet.
  for (size_t r = 0; r < rows.size() && r < 32; ++r) {
    // The key is taken from the sheet itself, so the look-up searches for text the input really
    // holds.
    const std::string& key = game::sheet_cell(rows, r, game::serif_col::Command);
    const auto range = game::find_serif_range(rows, key);
    // An end equal to the row count is accepted: with 3 rows, 3 passes and 4 aborts.
    if (range.start < 0 || range.end < 0 || size_t(range.end) > rows.size()) std::abort();
    (void)game::wait_seconds_of(key);
    (void)game::is_tag_colour(game::sheet_cell(rows, r, game::serif_col::Color));
    (void)game::speaker_name(game::sheet_cell(rows, r, game::serif_col::Name));
  }
  return 0;
}
