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

// Headless only: waits, in wall time and bounded, until no work on another thread is outstanding
// (a download, an ad load; see MainThreadQueue::work_started), so that fixed frames do not run
// ahead of real work and a slow machine sees the results at the same frame as a fast one. Work
// that outlasts the bound is waited for no longer (logged once) until all work has ended.
void wait_for_background_work();

// Whether a window can be shown on this machine: SDL's video starts with a driver that puts
// windows on a display. SDL falls back to its "offscreen" or "dummy" driver when there is no
// display at all, which would run the game invisibly; those count only when SDL_VIDEODRIVER asks
// for them. False with the reason.
bool video_device_available(std::string& reason);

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
