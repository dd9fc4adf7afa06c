#include "engine/platform/runner.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_draw.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/keys.hpp"
#include "engine/platform/window_place.hpp"

#include <SDL2/SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace {
struct Offscreen {
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SceneDrawer> drawer;
};
Offscreen& offscreen() {
  static Offscreen o;
  return o;
}
}  // namespace

bool capture_screenshot(const std::filesystem::path& file) {
  auto& o = offscreen();
  if (!o.renderer) {
    RendererOptions ro;
    ro.headless = true;
    o.renderer = Renderer::create(ro);
    if (!o.renderer) return false;
    o.drawer = std::make_unique<SceneDrawer>(*o.renderer);
  }
  // The first draw settles the sizes pictures are rasterised at; the second is the sharp frame.
  o.drawer->draw_frame();
  o.drawer->draw_frame();
  return o.renderer->screenshot(file);
}

void release_offscreen() {
  auto& o = offscreen();
  o.drawer.reset();
  o.renderer.reset();
}

bool video_device_available(std::string& reason) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool stand_in = (driver == "offscreen" || driver == "dummy") && !(asked && driver == asked);
  const int displays = SDL_GetNumVideoDisplays();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (stand_in) {
    reason = "no display was found (SDL fell back to its \"" + driver + "\" video driver)";
    return false;
  }
  if (displays < 1) {
    reason = "the video driver \"" + driver + "\" reports no display";
    return false;
  }
  return true;
}

namespace {
// The longest a headless run stands still for work on another thread.
constexpr std::chrono::seconds kBackgroundWorkBudget{30};
bool g_gave_up_waiting = false;
}  // namespace

void wait_for_background_work() {
  auto& q = MainThreadQueue::instance();
  if (q.work_outstanding() == 0) {
    g_gave_up_waiting = false;
    return;
  }
  if (g_gave_up_waiting) return;
  if (!q.wait_for_work(kBackgroundWorkBudget)) {
    g_gave_up_waiting = true;
    log::warn("platform", "headless run: work on another thread is still running after {} s; the frames go on without it",
              kBackgroundWorkBudget.count());
  }
}

namespace {
bool run_headless(const RunOptions& opt) {
  auto& eng = Engine::instance();
  AudioSystem::instance().open(true);
  for (int i = 0; opt.frames < 0 || i < opt.frames; ++i) {
    if (eng.quit_requested()) break;
    wait_for_background_work();
    if (opt.before_frame && !opt.before_frame()) break;
    eng.frame(0);
  }
  bool ok = true;
  if (!opt.screenshot.empty()) ok = capture_screenshot(opt.screenshot);
  eng.quit();
  return ok;
}

bool run_window(const RunOptions& opt) {
  auto& eng = Engine::instance();
  RendererOptions ro;
  ro.headless = false;
  ro.width = opt.width;
  ro.height = opt.height;
  ro.fullscreen = opt.fullscreen;
  // Without a size on the command line: the player's last window, or one that fits the display.
  std::optional<WindowRect> placed;
  if (ro.width <= 0 || ro.height <= 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      std::vector<WindowRect> usable;
      for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect b{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(d, &b) == 0 && b.w > 0 && b.h > 0) usable.push_back({b.x, b.y, b.w, b.h});
      }
      placed = place_window(saved_window(), usable, kCanvasWidth / kCanvasHeight, int(kCanvasHeight));
      ro.width = placed->w;
      ro.height = placed->h;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }
  auto renderer = Renderer::create(ro);
  if (!renderer) return false;
  if (placed && placed->x >= 0 && renderer->window()) SDL_SetWindowPosition(renderer->window(), placed->x, placed->y);
  AudioSystem::instance().open(false);
  SceneDrawer drawer(*renderer);
  KeyInput::instance().window_opened();
  auto& input = PointerInput::instance();
  uint64_t last = SDL_GetPerformanceCounter();
  const double freq = double(SDL_GetPerformanceFrequency());
  bool touch_active = false;
  uint64_t last_drawn = 0;
  bool drawn_once = false;
  bool unsettled = false;  // the last frame drawn showed a change
  for (int i = 0; opt.frames < 0 || i < opt.frames; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_WINDOWEVENT) drawn_once = false;  // exposed or resized: draw again
      switch (e.type) {
        case SDL_QUIT: eng.request_quit(); break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_F11) renderer->toggle_fullscreen();
          else if (e.key.keysym.sym == SDLK_ESCAPE && renderer->fullscreen()) renderer->set_fullscreen(false);
          else KeyInput::instance().feed(e);  // the rest is the game's (shortcuts, typed text)
          break;
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING: KeyInput::instance().feed(e); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          input.queue(e.type == SDL_MOUSEBUTTONDOWN ? PointerInput::Kind::Down : PointerInput::Kind::Up,
                      renderer->window_to_canvas({float(e.button.x), float(e.button.y)}));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
          input.queue(PointerInput::Kind::Move, renderer->window_to_canvas({float(e.motion.x), float(e.motion.y)}));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
          // One finger drives the pointer; others are ignored.
          const Vec2 p = renderer->touch_to_canvas({e.tfinger.x, e.tfinger.y});
          if (e.type == SDL_FINGERDOWN && !touch_active) {
            touch_active = true;
            input.queue(PointerInput::Kind::Down, p);
          } else if (e.type == SDL_FINGERUP && touch_active) {
            touch_active = false;
            input.queue(PointerInput::Kind::Up, p);
          } else if (e.type == SDL_FINGERMOTION && touch_active) {
            input.queue(PointerInput::Kind::Move, p);
          }
          break;
        }
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) eng.pause(true);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) eng.pause(false);
          break;
        default: break;
      }
    }
    if (eng.quit_requested()) break;
    if (opt.before_frame && !opt.before_frame()) break;
    const uint64_t now = SDL_GetPerformanceCounter();
    float dt = float((now - last) / freq);
    last = now;
    dt = std::clamp(dt, 1.f / 240.f, 0.1f);  // a stall does not jump the game forward
    input.process_queue();
    KeyInput::instance().process_queue();
    eng.frame(dt);
    // Draw only what changed: an unchanged scene presents nothing and the loop sleeps until
    // the next event or the next frame's timers.
    const uint64_t sig = SceneDrawer::signature();
    const bool changed = !drawn_once || sig != last_drawn;
    // One more frame once a change has come to rest: while a picture's drawn size was changing
    // its SVG was stretched from the nearest raster, and the exact size is rasterised only when
    // the size has held for a frame (a faded-in picture would otherwise stay blurred).
    const bool settle = !changed && unsettled;
    if (changed || settle) {
      drawer.draw_frame();
      renderer->present();
      last_drawn = sig;
      drawn_once = true;
    }
    unsettled = changed;
    // About 60 frames a second; the renderer does not wait for the display.
    const double spent = (SDL_GetPerformanceCounter() - now) / freq;
    if (spent < 1.0 / 60) {
      const int ms = int((1.0 / 60 - spent) * 1000);
      if (changed) SDL_Delay(Uint32(ms));
      else SDL_WaitEventTimeout(nullptr, ms);
    }
  }
  bool ok = true;
  if (!opt.screenshot.empty()) ok = capture_screenshot(opt.screenshot);
  // The player's size and position for the next run (saved with the preferences at quit); a
  // fullscreen window keeps the last windowed ones.
  if (SDL_Window* w = renderer->window(); w && !renderer->fullscreen()) {
    WindowRect r;
    SDL_GetWindowPosition(w, &r.x, &r.y);
    SDL_GetWindowSize(w, &r.w, &r.h);
    remember_window(r);
  }
  eng.quit();
  AudioSystem::instance().close();
  return ok;
}
}  // namespace

bool run_loop(const RunOptions& opt) {
  bool ok = opt.headless ? run_headless(opt) : run_window(opt);
  release_offscreen();
  // End every scene while all the engine's services still exist (not in static destruction).
  Engine::instance().reset();
  return ok;
}

}  // namespace engine
