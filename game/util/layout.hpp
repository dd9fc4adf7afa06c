#pragma once
// Layout helpers: fitting a panel to the device's safe area, laying a button over another
// element, a touch abstraction that reads the same with a mouse and a touch screen, and a
// bouncing-dots loading indicator. Each works on its own when its script starts.
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

#include <functional>
#include <vector>

namespace game {

enum class TouchInfo { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4, None = 99 };

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};

// Reads the pointer once per frame. On a desktop the primary mouse button stands in for a finger.
class CrossTouch {
 public:
  // What the pointer hardware reports this frame.
  struct Reading {
    bool desktop = true;          // a mouse rather than a touch screen
    bool button_down = false;     // desktop: the primary button is held
    engine::Vec2 mouse;           // desktop: the mouse position (screen pixels)
    int touch_count = 0;          // device: fingers on the screen
    TouchInfo first_phase = TouchInfo::None;  // device: the first touch's phase
    engine::Vec2 first_position;  // device: the first touch's position
  };

  static inline Vector3 TouchPosition{};

  static TouchInfo GetTouch();
  static Vector3 GetTouchPosition();
  // The canvas is the world of this engine: a camera is a transform from screen to world.
  static Vector3 GetTouchWorldPosition(const std::function<engine::Vec2(engine::Vec2)>& camera = {});

  // The hardware reading (the device's pointer by default); tests replace it.
  static std::function<Reading()> source;
  // Forgets the readings of earlier frames.
  static void reset();

 private:
  static void refresh();
};

// Covers exactly the device's safe area.
class SafeAreaRect : public engine::Component {
 public:
  // The safe area and the screen size in device pixels; the whole screen by default.
  static std::function<engine::Rect()> safe_area;
  static std::function<engine::Vec2()> screen_size;
  void start() override;
};

// Lays its own rectangle exactly over `target`.
class HintBtnFit : public engine::Component {
 public:
  engine::Object* target = nullptr;
  void start() override;
  static void bind(engine::Binder<HintBtnFit>& b);
};

// Dots that bounce one after the other, for ever.
class LoadingAnimPlayer : public engine::Component {
 public:
  std::vector<engine::Image*> circles;
  float DURATION = 0.5f;  // declared for the scene; the timing below is fixed
  void start() override;
  static void bind(engine::Binder<LoadingAnimPlayer>& b);
};

}  // namespace game
