// The scene reader: any text as a scene file, with every script type of the game registered;
// a broken file is reported, never a crash. Nothing of the tree wakes (as the content check).
#include "engine/core/scene.hpp"
#include "fuzz_common.hpp"
#include "game/app/registration.hpp"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::log::set_enabled(false);
  engine::log::set_console_quiet(true);
  game::register_all_types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::SceneLoadContext ctx;
  ctx.file = "scenes/Fuzz.json";
  std::vector<std::unique_ptr<engine::Object>> roots;
  (void)engine::read_object_tree_text(fuzz_text(data, size), ctx, roots);
  for (auto& r : roots) r->run_destroy();
  return 0;
}
