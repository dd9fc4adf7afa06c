#include "engine/platform/window_place.hpp"

#include "engine/platform/prefs.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool contains(const WindowRect& area, int x, int y) {
  return x >= area.x && y >= area.y && x < area.x + area.w && y < area.y + area.h;
}

// The canvas shape, as large as fits `area` with the title bar above it.
WindowRect fit(const WindowRect& area, float aspect, int max_h) {
  int h = std::min(area.h - kTitleBarAllowance, max_h);
  int w = int(std::lround(h * aspect));
  if (w > area.w) {
    w = area.w;
    h = int(std::lround(w / aspect));
  }
  h = std::max(h, 100);
  w = std::max(w, 100);
  const int x = area.x + (area.w - w) / 2;
  const int y = area.y + kTitleBarAllowance + std::max(0, (area.h - kTitleBarAllowance - h) / 2);
  return {x, y, w, h};
}

}  // namespace

WindowRect place_window(const std::optional<WindowRect>& saved, const std::vector<WindowRect>& usable,
                        float aspect, int max_h) {
  if (saved && saved->w >= 100 && saved->h >= 100) {
    for (const WindowRect& area : usable) {
      // The top of the client area (the title bar sits just above it) must be on this display
      // so the window can be grabbed, and the window must not be larger than the display.
      const int grab_x = saved->x + std::min(saved->w / 2, 50);
      const bool top_on_display = saved->y >= area.y && contains(area, grab_x, saved->y);
      if (top_on_display && saved->w <= area.w && saved->h <= area.h) return *saved;
    }
  }
  if (usable.empty() || usable.front().w <= 0 || usable.front().h <= kTitleBarAllowance) return {-1, -1, 450, 800};
  return fit(usable.front(), aspect, max_h);
}

std::optional<WindowRect> saved_window() {
  const Prefs& p = Prefs::instance();
  const WindowRect r{p.get_int(kPrefWindowX, -100000), p.get_int(kPrefWindowY, -100000), p.get_int(kPrefWindowW, 0),
                     p.get_int(kPrefWindowH, 0)};
  if (r.x == -100000 || r.y == -100000 || r.w < 100 || r.h < 100 || r.w > 20000 || r.h > 20000) return std::nullopt;
  return r;
}

void remember_window(const WindowRect& r) {
  Prefs& p = Prefs::instance();
  p.set_int(kPrefWindowX, r.x);
  p.set_int(kPrefWindowY, r.y);
  p.set_int(kPrefWindowW, r.w);
  p.set_int(kPrefWindowH, r.h);
}

}  // namespace engine
