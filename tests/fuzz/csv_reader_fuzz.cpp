// The CSV reader: any bytes, never a crash; fields hold only bytes of the input.
#include "fuzz_common.hpp"
#include "game/data/csv_reader.hpp"

#include <cstdlib>

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz_text(data, size);
  const auto rows = game::CSVReader().ParseCSV(text);
  size_t bytes = 0;
  for (auto& row : rows)
    for (auto& f : row) bytes += f.size();
  // Quotes and separators are dropped, never invented.
  if (bytes > text.size()) std::abort();
  return 0;
}
