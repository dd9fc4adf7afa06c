#pragma once
// Decorations of the screens outside play.
//
// CloudScroll: clouds drifting left for ever. The scroll view's own dragging is switched off; the
// recycling list view supplies an endless row of "mcloud" items, and every TimeThreshold seconds
// the content moves left by MoveDelta.
//
// LiteAnimation: two light beams, the children "lite1" and "lite2", swinging to and fro for ever
// (12 s a swing, linear, after a 0.5 s start delay).
#include "engine/core/registry.hpp"

namespace engine {
class LoopListView;
class ScrollRect;
}  // namespace engine

namespace game {

class CloudScroll : public engine::Component {
 public:
  MZ_SCRIPT(CloudScroll, engine::Component);
  engine::LoopListView* mLoopListView = nullptr;
  engine::ScrollRect* ScrollRect = nullptr;
  float MoveDelta = 0.4f;
  float TimeDelta = 0;
  float TimeThreshold = 0.01f;

  void start() override;
  void update() override;
  static void bind(engine::Binder<CloudScroll>& b);

 private:
  engine::Object* OnGetItemByIndex(engine::LoopListView& list, int index);
};

class LiteAnimation : public engine::Component {
 public:
  MZ_SCRIPT(LiteAnimation, engine::Component);
  void start() override;
  static void bind(engine::Binder<LiteAnimation>&) {}

 private:
  void swing(const char* child, float far);
};

}  // namespace game
