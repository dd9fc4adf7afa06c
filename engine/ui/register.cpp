#include "engine/core/registry.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ui/page_snap.hpp"
#include "engine/ui/scroll.hpp"
#include "engine/ui/typewriter.hpp"
#include "engine/ui/loop_list.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

// Every engine component type, in one flat list.
void register_engine_types() {
  auto& r = Registry::instance();
  r.add<Graphic>("Graphic");
  r.add<Image, Graphic>("Image");
  r.add<Text, Graphic>("Text");
  r.add<CanvasGroup>("CanvasGroup");
  r.add<RectMask>("RectMask");
  r.add<Button>("Button");
  r.add<PointerTrigger>("PointerTrigger");
  r.add<ScrollRect>("ScrollRect");
  r.add<PageSnap>("PageSnap");
  r.add<AudioSource>("AudioSource");
  r.add<Animator>("Animator");
  r.add<LoopListView>("LoopListView");
  r.add<Typewriter>("Typewriter");
}

}  // namespace engine
