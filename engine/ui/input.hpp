#pragma once
// Pointer input: the raycast finds the topmost active raycast target under a canvas point in draw
// order (canvas groups that do not block raycasts, inactive objects and masks exclude theirs);
// pointer-down goes to the nearest pointer trigger or button at or above the hit; a button clicks
// when the pointer is released over it and it is interactable. Events queued from the window are
// handled in the frame's input phase. Main thread only.
#include "engine/core/math.hpp"

#include <vector>

namespace engine {

class Object;
class Button;
class DragHandler;

class PointerInput {
 public:
  static PointerInput& instance();

  Object* raycast(Vec2 p) const;
  // Every hit under the point, topmost first.
  std::vector<Object*> raycast_all(Vec2 p) const;

  void down(Vec2 p);
  void move(Vec2 p);
  void up(Vec2 p);
  // The mouse wheel at a point: goes to the drag handler under it, if any.
  void wheel(Vec2 p, float lines);
  // down and up at once at a point / at an object's centre. Returns false when the object is
  // not the topmost hit there (something covers it, or it is not a raycast target).
  void tap(Vec2 p);
  bool tap_object(Object* o);
  // Whether a tap at the object's centre would reach it (it is the topmost hit there, or the hit
  // belongs to its pointer handler).
  bool reachable(Object* o) const;

  // Window events wait here for the frame's input phase.
  enum class Kind { Down, Move, Up, Wheel };
  void queue(Kind k, Vec2 p, float lines = 0);
  void process_queue();
  void reset();
  bool has_pending() const { return !queue_.empty(); }
  static constexpr float kDragThreshold = 12.f;

 private:
  struct Ev { Kind kind; Vec2 p; float lines; };
  std::vector<Ev> queue_;
  Button* pressed_ = nullptr;
  DragHandler* drag_target_ = nullptr;
  bool dragging_ = false;
  bool is_down_ = false;
  Vec2 down_pos_, last_pos_;
};

}  // namespace engine
