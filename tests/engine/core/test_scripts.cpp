/*
 * Registers the core tests' two script types in the process-wide registry.
 */
#include "test_scripts.hpp"

namespace core_tests {
void register_test_types() {
  auto& r = engine::Registry::instance();
  r.add<Recorder>();
  r.add<Listener>();
}
}  // namespace core_tests
