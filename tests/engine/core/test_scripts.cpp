#include "test_scripts.hpp"

namespace core_tests {
void register_test_types() {
  auto& r = engine::Registry::instance();
  r.add<Recorder>("Recorder");
  r.add<Listener>("Listener");
}
}  // namespace core_tests
