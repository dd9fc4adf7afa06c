#include "game/app/shortcuts.hpp"

#include "engine/core/scene.hpp"
#include "engine/ui/keys.hpp"
#include "game/scenes/menu.hpp"

#include <SDL2/SDL_keycode.h>

namespace game {

namespace {
int shortcuts_owner;
}

void install_shortcuts() {
  auto& keys = engine::KeyInput::instance();
  keys.add_handler({&shortcuts_owner, "escape"}, [](engine::KeyCode k) {
    if (k != SDLK_ESCAPE) return false;
    engine::press_back_key();
    return true;
  });
  keys.add_handler({&shortcuts_owner, "sound"}, [](engine::KeyCode k) {
    if (k != SDLK_m) return false;
    // The stage's menu keeps its switch in step; elsewhere the setting alone is switched.
    if (Menu* menu = engine::SceneManager::instance().find_component<Menu>(true)) menu->SoundKirikae();
    else ToggleSoundSetting();
    return true;
  });
}

}  // namespace game
