// The first window's place and size: the saved one while it fits a display, else the canvas shape
// fitted into the usable area with room for the title bar.
#include "engine/platform/window_place.hpp"

#include "engine/platform/prefs.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {
constexpr float kAspect = 640.f / 1136.f;

TEST(WindowPlace, FitsTheUsableAreaOrKeepsThePlayersWindow) {
  const WindowRect fhd{0, 0, 1920, 1040};        // 1080p minus a task bar
  const WindowRect second{1920, 0, 1280, 1024};  // a display to the right
  struct Case {
    const char* what;
    std::optional<WindowRect> saved;
    std::vector<WindowRect> usable;
    WindowRect expected;
  } cases[] = {
      {"1080p: the whole usable height less the title bar, portrait", std::nullopt, {fhd}, {678, 40, 563, 1000}},
      {"a 4K display: no taller than the canvas", std::nullopt, {{0, 0, 3840, 2100}}, {1600, 502, 640, 1136}},
      {"a narrow display: the width decides", std::nullopt, {{0, 0, 400, 1040}}, {0, 185, 400, 710}},
      {"no display known: a small centred window", std::nullopt, {}, {-1, -1, 450, 800}},
      {"the saved window fits: kept", WindowRect{100, 60, 500, 888}, {fhd}, {100, 60, 500, 888}},
      {"the saved window on the second display: kept", WindowRect{2000, 50, 450, 800}, {fhd, second},
       {2000, 50, 450, 800}},
      {"the second display is gone: the default", WindowRect{2000, 50, 450, 800}, {fhd}, {678, 40, 563, 1000}},
      {"saved taller than the display (the old default): the default", WindowRect{600, 0, 622, 1105}, {fhd},
       {678, 40, 563, 1000}},
      {"saved above the top of the display: the default", WindowRect{100, -200, 500, 888}, {fhd},
       {678, 40, 563, 1000}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_window(c.saved, c.usable, kAspect, 1136), c.expected) << c.what;
}

TEST(WindowPlace, TheRememberedWindowRoundTripsAndBadValuesAreIgnored) {
  auto& p = Prefs::instance();
  p.reset();
  EXPECT_EQ(saved_window(), std::nullopt) << "nothing saved yet";
  remember_window({120, 80, 500, 888});
  EXPECT_EQ(saved_window(), (WindowRect{120, 80, 500, 888}));
  p.set_int(kPrefWindowW, 3);  // a damaged or hand-edited value
  EXPECT_EQ(saved_window(), std::nullopt);
  p.reset();
}

}  // namespace
