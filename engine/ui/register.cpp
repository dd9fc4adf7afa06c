/*
 * Adds the listed component classes to the shared Registry by type, so that one call to
 * register_engine_types() makes them known. A further component class needs its header included
 * above and an add line of its own.
 */
#include "engine/core/registry.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ui/page_snap.hpp"
#include "engine/ui/scroll.hpp"
#include "engine/ui/typewriter.hpp"
#include "engine/ui/keys.hpp"
#include "engine/ui/loop_list.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/web/web_view.hpp"

namespace engine {

// Every engine component type, in one flat list.
void register_engine_types() {
  auto& r = Registry::instance();
  r.add<Graphic>();
  r.add<Image>();
  r.add<Text>();
  r.add<CanvasGroup>();
  r.add<RectMask>();
  r.add<Button>();
  r.add<PointerTrigger>();
  r.add<ScrollRect>();
  r.add<PageSnap>();
  r.add<AudioSource>();
  r.add<Animator>();
  r.add<LoopListView>();
  r.add<Typewriter>();
  r.add<BackKey>();
  r.add<WebView>();
}

}  // namespace engine
