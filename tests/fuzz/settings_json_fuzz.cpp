// The settings file: any text over the shipped defaults; a bad file changes nothing, a bad value
// keeps the value it had, nothing throws.
#include "fuzz_common.hpp"
#include "game/data/app_settings.hpp"

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  game::AppSettings s;
  (void)s.apply_text(fuzz_text(data, size), "fuzz.json");
  return 0;
}
