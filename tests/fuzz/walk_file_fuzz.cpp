// The walkthrough grammar: any text parses to steps or to one error naming a line.
#include "fuzz_common.hpp"
#include "game/app/walkthrough.hpp"

#include <cstdlib>

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<game::WalkStep> steps;
  std::string error;
  const bool ok = game::Walkthrough::parse(std::string(fuzz_text(data, size)), steps, error);
  if (!ok && error.empty()) std::abort();  // a refusal always says why
  return 0;
}
