// The game in a real window (run under Xvfb by CTest): clicks on the window reach the scene's
// buttons through the letterbox mapping, and closing the window quits cleanly, saving the
// preference store.
#include "support/engine_fixture.hpp"

#include "engine/core/registry.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "engine/ui/widgets.hpp"

#include <SDL2/SDL.h>

using namespace engine;

namespace {

class WindowTest : public testing_support::EngineFixture {};

void push_click(int x, int y, Uint32 window_id) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window_id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

TEST_F(WindowTest, ClicksReachButtonsAndClosingQuitsCleanly) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  ASSERT_TRUE(load("Demo"));
  Component* demo = find("/Canvas")->get_component_by_name("DemoController");
  ASSERT_NE(demo, nullptr);
  Prefs::instance().set_string("WINDOW_TEST", "unsaved");
  int frame = 0;
  int taps_seen = -1;
  RunOptions ro;
  ro.headless = false;
  ro.width = 450;   // wider than the canvas's shape: bars left and right
  ro.height = 600;
  ro.before_frame = [&] {
    ++frame;
    SDL_Window* w = SDL_GetMouseFocus() ? SDL_GetMouseFocus() : SDL_GL_GetCurrentWindow();
    Uint32 id = w ? SDL_GetWindowID(w) : 1;
    if (frame == 10) {
      // The button's centre (320, 815) on the canvas, mapped into the 450 x 600 window.
      const float scale = 600.f / 1136.f;
      const float bar = (450 - 640 * scale) / 2;
      push_click(int(bar + 320 * scale), int(815 * scale), id);
    }
    if (frame == 29) taps_seen = std::get<int>(get_property(demo, "taps").value_or(-1));
    if (frame == 30) {
      SDL_Event q{};
      q.type = SDL_QUIT;
      SDL_PushEvent(&q);
    }
    return frame < 200;
  };
  ASSERT_TRUE(run_loop(ro));
  EXPECT_LT(frame, 200) << "the window did not close on the quit event";
  EXPECT_EQ(taps_seen, 1);
  // The run ends every scene before it returns.
  EXPECT_FALSE(alive(demo));
  // The preference store was saved on the way out.
  Prefs::instance().reset();
  Prefs::instance().set_folder(data_dir);
  EXPECT_EQ(Prefs::instance().get_string("WINDOW_TEST"), "unsaved");
}

}  // namespace
