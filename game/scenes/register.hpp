#pragma once
namespace game {
// Registers the scene-transition scripts (StageManager, FadeManager, Fade, myFade).
void register_scenes_types();
}
