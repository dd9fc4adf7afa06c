#pragma once
// A scroll view: drags move a content object inside a viewport (usually masked with RectMask),
// with optional inertia, clamped so the content never leaves the viewport's span. The content
// and the viewport are scene references; the viewport defaults to the scroll view's own object.
// A disabled scroll view takes no drags (the pointer passes the drag on to nothing). Main thread.
#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

class ScrollRect : public DragHandler {
 public:
  MZ_SCRIPT(ScrollRect, engine::Component);
  Object* content = nullptr;
  Object* viewport = nullptr;  // null: this object
  bool horizontal = true;
  bool vertical = false;
  bool inertia = true;
  // Fraction of the velocity kept after one second of coasting.
  float deceleration_rate = 0.135f;

  Vec2 velocity;  // canvas units per second while coasting
  bool dragging() const { return dragging_; }

  // Raised with the pointer position when a drag starts and when it ends (page snapping hooks
  // in here), and with the content position whenever the content moves.
  Event<Vec2> begin_drag_event;
  Event<Vec2> end_drag_event;
  Event<Vec2> value_changed;

  // Stops coasting at once (the content stays where it is).
  void stop_movement() { velocity = {0, 0}; }
  Object* view() const { return viewport ? viewport : object(); }
  // Sets the content's position (clamped) and raises value_changed.
  void set_content_position(Vec2 p);
  Vec2 content_position() const;
  // The range the content position may take: from (min) to (max) on each axis.
  Vec2 min_position() const;
  Vec2 max_position() const { return {0, 0}; }

  void on_begin_drag(Vec2 p) override;
  void on_drag(Vec2 p, Vec2 delta) override;
  void on_end_drag(Vec2 p) override;
  void on_disable() override;
  void update() override;

  static void bind(Binder<ScrollRect>& b);

 private:
  bool dragging_ = false;
  Vec2 drag_velocity_;
};

}  // namespace engine
