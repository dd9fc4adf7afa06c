#pragma once
namespace game {
// Registers the sound manager.
void register_sound_types();
}
