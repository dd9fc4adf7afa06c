// The resource bundle reader: any bytes as a bundle file; a corrupt one is refused with a
// reason, a readable one serves every asset it lists from inside the file.
#include "engine/platform/bundle.hpp"
#include "fuzz_common.hpp"

#include <cstdlib>

MZ_FUZZ_QUIET_INIT()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto b = engine::Bundle::from_bytes("fuzz", std::string(fuzz_text(data, size)), "fuzz");
  if (!b) return 0;
  for (auto& name : b->asset_names()) {
    auto bytes = b->bytes(name);
    if (!bytes || bytes->size() > size) std::abort();
    (void)b->text(name);
  }
  return 0;
}
