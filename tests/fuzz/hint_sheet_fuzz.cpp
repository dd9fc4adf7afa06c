// The hint sheet: parsing and the row look-ups the hint window makes for every hint number.
#include "fuzz_common.hpp"
#include "game/data/csv_reader.hpp"
#include "game/story/hint_controller.hpp"
#include "game/story/serif_sheet.hpp"

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto rows = game::CSVReader().ParseCSV(fuzz_text(data, size));
  size_t total = 0;
  for (size_t n = 0; n <= rows.size() + 1 && n < 64; ++n)
    for (size_t col : {game::hint_col::Label, game::hint_col::Hint, game::hint_col::Picture, game::hint_col::Answer})
      total += game::sheet_cell(rows, n, col).size();
  return total == size_t(-1);
}
