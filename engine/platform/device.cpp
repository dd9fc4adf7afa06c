#include "engine/platform/device.hpp"

#include <SDL2/SDL.h>

namespace engine::device {

std::string model() {
  const char* p = SDL_GetPlatform();
  return p ? p : "";
}

std::string language() {
  std::string out = "en";
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    if (locales[0].language && locales[0].language[0]) out = locales[0].language;
    SDL_free(locales);
  }
  return out;
}

PointerState pointer() {
  PointerState s;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return s;
  int x = 0, y = 0;
  const Uint32 b = SDL_GetMouseState(&x, &y);
  s.x = float(x);
  s.y = float(y);
  s.button_down = (b & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  return s;
}

namespace {
CanvasPoint (*g_window_to_canvas)(float, float) = nullptr;
}

CanvasPoint window_to_canvas(float x, float y) { return g_window_to_canvas ? g_window_to_canvas(x, y) : CanvasPoint{x, y}; }

void set_window_to_canvas(CanvasPoint (*convert)(float, float)) { g_window_to_canvas = convert; }

}  // namespace engine::device
