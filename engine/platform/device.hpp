#pragma once
// What the game may ask about the device it runs on, without reaching the platform layer itself:
// the model (on the desktop, the platform's name), the language, and the raw pointer state.
#include <functional>
#include <optional>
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

// Whether the device has a network connection: an interface other than loopback is up and has an
// address. `set_reachability` forces the answer (tests; nullopt asks the system again).
bool internet_reachable();
void set_reachability(std::optional<bool> forced);

// The system clipboard. Without a video device (headless runs) the text is kept in the process,
// so clipboard_text() still reads it back. `set_clipboard_sink` receives every text instead of
// the system (tests; empty restores the system). False when the system refused the text.
bool set_clipboard_text(const std::string& text);
std::string clipboard_text();
void set_clipboard_sink(std::function<bool(const std::string&)> sink);

}  // namespace engine::device
