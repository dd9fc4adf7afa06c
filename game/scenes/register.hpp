#pragma once
namespace game {
// Registers the scripts of the scene transitions (StageManager, FadeManager, Fade, myFade), of
// the title, stage select, opening and result window, and the decorations.
void register_scenes_types();
}
