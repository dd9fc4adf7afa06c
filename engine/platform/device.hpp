#pragma once
// What the game may ask about the device it runs on, without reaching the platform layer itself:
// the model (on the desktop, the platform's name), the language, and the raw pointer state.
#include <string>

namespace engine::device {

// The device model ("Linux" on the desktop, the phone's model name on a phone).
std::string model();
// The user's language as a two-letter code ("ja", "en"); "en" when the system does not say.
std::string language();

// The pointer as the hardware reports it now, in window pixels; all zero without a window.
struct PointerState {
  float x = 0, y = 0;
  bool button_down = false;
};
PointerState pointer();

// Window pixels to canvas points for the window on show (identity without one); the runner sets
// the conversion when it opens its window.
struct CanvasPoint {
  float x = 0, y = 0;
};
CanvasPoint window_to_canvas(float x, float y);
void set_window_to_canvas(CanvasPoint (*convert)(float x, float y));

}  // namespace engine::device
