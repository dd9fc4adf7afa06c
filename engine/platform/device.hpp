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

}  // namespace engine::device
