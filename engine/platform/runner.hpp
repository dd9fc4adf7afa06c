#pragma once
// The frame loop of a whole run: in a window (real time, SDL events become pointer events in
// canvas coordinates, F11 toggles fullscreen, closing the window quits cleanly) or headless
// (fixed 1/60 s frames as fast as the CPU allows, no window and no audio device).
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

struct RunOptions {
  bool headless = true;
  int frames = -1;              // stop after this many frames; -1: until quit
  std::filesystem::path screenshot;  // written from the last frame
  int width = 0, height = 0;    // window size (0: default)
  bool fullscreen = false;
  // Called before every frame; returning false ends the run (walkthroughs drive the game here).
  std::function<bool()> before_frame;
};

// Runs frames until the options say stop or the app quits; then the app's quit notification runs
// and the preference store is saved. Returns false when the window could not be opened or the
// screenshot could not be written.
bool run_loop(const RunOptions& options);

// Draws the current scenes offscreen (deterministic software rendering at canvas size) and
// writes them as PNG. Works in a window and headless. The file is opened at once (a path that
// cannot be written returns false) and encoded on a writer thread while the game goes on;
// wait_for_screenshots() or release_offscreen() waits until every file is complete.
bool capture_screenshot(const std::filesystem::path& file);
void wait_for_screenshots();
// Off: capture_screenshot writes nothing and returns true (timing runs).
void set_screenshots_enabled(bool on);
// Releases the offscreen renderer used by capture_screenshot (tests, end of run).
void release_offscreen();

}  // namespace engine
