#pragma once
// Shared set-up of the fuzz harnesses: the console stays quiet (the inputs are broken on
// purpose, and every error line would cost a write).
#include "engine/core/log.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

#define MZ_FUZZ_QUIET_INIT()                                    \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {          \
    engine::log::set_enabled(false);                            \
    engine::log::set_console_quiet(true);                       \
    return 0;                                                   \
  }

inline std::string_view fuzz_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
