#pragma once
// The frame loop. One frame: clock → main-thread queue → input and pointer dispatch → start and
// update scripts → routines → delayed calls and tweens → end of frame (destruction, scene load) →
// draw. Headless runs step fixed 1/60 s frames as fast as the CPU allows; a window runs on real
// time (the desktop app drives frame() with measured steps). Main thread only.
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Object;

class Engine {
 public:
  static Engine& instance();

  // Runs one frame of `dt` seconds of real time.
  void frame(float dt = 0.f);
  // Runs `n` fixed-step frames.
  void run_frames(int n);
  // Runs fixed-step frames until `seconds` of real time have passed.
  void advance(float seconds);

  // Hooks of the layers above core (anim, platform, render, audio), which core does not include:
  // each layer hooks itself in when it is first used. Called in frame order.
  std::vector<std::function<void(float scaled_dt, float real_dt)>> late_tick_hooks;  // after timers
  std::function<void()> draw_hook;      // after the end of frame (render layer)
  std::function<void()> input_hook;     // before scripts update (window events → pointer)
  std::vector<std::function<void(Object*)>> destroy_hooks;  // an object is being destroyed
  std::vector<std::function<void()>> quit_hooks;            // after on_application_quit
  std::vector<std::function<void()>> reset_hooks;           // reset() drops the layer's state

  // App-wide notifications.
  void pause(bool paused);
  void quit();  // on_application_quit on every script, then saves the preference store
  bool quit_requested() const { return quit_requested_; }
  void request_quit() { quit_requested_ = true; }

  bool headless = true;
  // Drops every scene, routine, timer and binding and resets the clock (tests).
  void reset();

 private:
  bool quit_requested_ = false;
  bool quit_done_ = false;
  std::vector<class Component*> updatables_;
};

}  // namespace engine
