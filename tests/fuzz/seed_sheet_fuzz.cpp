// The seed-sheet check: any text for each of the three tables is taken whole or refused with a
// reason; a taken sheet has rows of exactly the table's columns.
#include "fuzz_common.hpp"
#include "game/data/seed_sheet.hpp"

#include <cstdlib>

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz_text(data, size);
  for (std::string_view table : {"SaveDataSource", "ObjectDataSource", "ProgressDataSource"}) {
    const auto sheet = game::read_seed_sheet(text, table, {.max_rows = 200});
    const size_t columns = game::seed_columns(table).size();
    if (sheet.ok() == sheet.rows.empty()) std::abort();
    for (auto& row : sheet.rows)
      if (row.size() != columns) std::abort();
  }
  return 0;
}
