#pragma once
// Registration of the dialogue and hint scripts.
namespace game {
void register_story_types();
}
