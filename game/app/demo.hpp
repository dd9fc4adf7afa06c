#pragma once
// The demo scene's one script: a button that fades a panel out and in. It shows the engine's
// pieces working together (image, Japanese text, button, canvas-group fade) and backs the
// headless smoke test.
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class DemoController : public engine::Component {
 public:
  MZ_SCRIPT(DemoController, engine::Component);
  engine::CanvasGroup* panel = nullptr;
  engine::Text* counter = nullptr;
  float fade_seconds = 0.5f;
  int taps = 0;

  void start() override;
  void Toggle();
  engine::Routine Fade(float to);
  static void bind(engine::Binder<DemoController>& b);

 private:
  bool shown_ = true;
};


}  // namespace game
