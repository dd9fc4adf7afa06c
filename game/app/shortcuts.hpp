#pragma once
// The keyboard shortcuts a desktop player expects: Escape closes the top window, menu or dialog
// by the very path of its back or close button (and opens the menu when nothing is open); M
// switches the sound on or off as the menu's sound switch does. F11 (fullscreen) belongs to the
// window itself.
namespace game {
void install_shortcuts();
}
