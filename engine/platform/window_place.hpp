#pragma once
// Where the first window of a run goes and how big it is: the player's last size and position
// (kept in the preference store) while they still fit one of the displays, else the canvas's
// portrait shape made as large as the first display's usable area allows, title bar included.
// Pure: the displays' usable areas come in as plain rectangles, so it is tested without a screen.
#include <optional>
#include <vector>

namespace engine {

struct WindowRect {
  int x = 0, y = 0, w = 0, h = 0;  // the client area, in screen points
  bool operator==(const WindowRect&) const = default;
};

// The room above the client area that a title bar takes when the window manager adds one.
inline constexpr int kTitleBarAllowance = 40;

// `usable`: each display's usable area (desktop minus task bars), the primary first; none known
// gives a 450 x 800 window at (-1, -1) (centred by the caller). `aspect` is width / height of
// the canvas; `max_h` caps the default height (a window taller than the canvas only blurs it).
// A saved rectangle is kept when its title bar lies on a display and its size fits that display
// (a smaller window than the canvas shape is the player's choice and stays); otherwise the
// default is used.
WindowRect place_window(const std::optional<WindowRect>& saved, const std::vector<WindowRect>& usable,
                        float aspect, int max_h);

// The preference keys of the remembered window.
inline constexpr const char* kPrefWindowX = "WINDOW_X";
inline constexpr const char* kPrefWindowY = "WINDOW_Y";
inline constexpr const char* kPrefWindowW = "WINDOW_W";
inline constexpr const char* kPrefWindowH = "WINDOW_H";

// The remembered rectangle in the preference store, if all four keys hold sane values.
std::optional<WindowRect> saved_window();
// Remembers the rectangle (written with the store's next save).
void remember_window(const WindowRect& r);

}  // namespace engine
