#pragma once
// The game clock. Scaled game time advances by delta * time_scale; real time ignores the scale.
// Headless runs step fixed 1/60 s frames (both clocks), so runs are repeatable; a window steps by
// the measured frame time. Main thread only.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float delta_time() { return delta_; }
  static float unscaled_delta_time() { return unscaled_delta_; }
  static double time() { return time_; }
  static double realtime() { return realtime_; }
  static float time_scale() { return time_scale_; }
  static void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
  static uint64_t frame_count() { return frame_; }

  // Advances both clocks by one frame of `real_dt` seconds. Called by the frame loop.
  static void advance(float real_dt) {
    unscaled_delta_ = real_dt;
    delta_ = real_dt * time_scale_;
    realtime_ += real_dt;
    time_ += delta_;
    ++frame_;
  }
  static void reset() {
    delta_ = unscaled_delta_ = 0;
    time_ = realtime_ = 0;
    time_scale_ = 1;
    frame_ = 0;
  }

  static constexpr float kFixedStep = 1.f / 60.f;

 private:
  static inline float delta_ = 0, unscaled_delta_ = 0, time_scale_ = 1;
  static inline double time_ = 0, realtime_ = 0;
  static inline uint64_t frame_ = 0;
};

}  // namespace engine
