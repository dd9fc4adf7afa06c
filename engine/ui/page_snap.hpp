#pragma once
// Page snapping for a horizontal scroll view: the children of the scroll view's content are
// pages one viewport wide, laid side by side; a released drag, next() and previous() snap the
// content to a page with a short ease, go_to() moves there at once.
//
// Contract the game relies on:
// - Pages always sit in their sibling order: re-ordering the content's children and then moving
//   (go_to, next, previous) shows them in the new order.
// - reload() re-reads the pages from the content's children (all of them, inactive ones too),
//   lays them out and puts the content on the current page (clamped), without an event.
// - on_release fires with the target page every time the target is decided: when a drag is
//   released, when next() or previous() starts its snap, and when go_to() moves. By then
//   current_page() already answers the target.
// - on_settled fires when a snap animation reaches its page.
// - Without wrap_around, next() on the last page and previous() on the first stay there (the
//   event still fires); with it they go round to the other end.
// Lives on the same object as the ScrollRect. Main thread only.
#include "engine/core/event.hpp"
#include "engine/core/registry.hpp"

namespace engine {

class ScrollRect;

class PageSnap : public Component {
 public:
  MZ_SCRIPT(PageSnap, engine::Component);
  bool wrap_around = false;
  float snap_speed = 12.f;       // the snap closes this share of the gap per second (eased)
  float swipe_fraction = 0.15f;  // a drag longer than this share of a page turns it
  float fling_speed = 800.f;     // or a release faster than this (canvas units per second)
  int start_page = 0;

  Event<int> on_release;
  Event<int> on_settled;

  void reload();
  void next();
  void previous();
  void go_to(int page);
  int current_page() const { return current_; }
  int page_count() const;
  bool moving() const { return moving_; }
  float page_width() const;

  void awake() override;
  void on_destroy() override;
  void update() override;
  static void bind(Binder<PageSnap>& b);

 private:
  ScrollRect* scroll();
  void arrange();  // pages side by side in sibling order
  void layout();
  void snap_to(int page);
  void on_begin_drag(Vec2 p);
  void on_end_drag(Vec2 p);
  float page_x(int page) const;

  ScrollRect* scroll_ = nullptr;
  int current_ = 0;
  bool moving_ = false;
  bool subscribed_ = false;
  float target_x_ = 0;
  float drag_start_x_ = 0;
};

}  // namespace engine
