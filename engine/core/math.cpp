/*
 * Converts colours between hex text and float components, one byte per component.
 */
#include "engine/core/math.hpp"

#include <cstdio>

namespace engine {

std::optional<Color> Color::parse_hex(std::string_view hex) {
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Alpha keeps this 1 when only six digits are given.
  float v[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int hi = nib(hex[2 * i]), lo = nib(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "80" gives 8 * 16 + 0 = 128, stored as about 0.502; to8() rounds that back to 128.
    v[i] = float(hi * 16 + lo) / 255.f;
  }
  return Color{v[0], v[1], v[2], v[3]};
}

std::string Color::to_hex() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", r8(), g8(), b8(), a8());
  return buf;
}

}  // namespace engine
