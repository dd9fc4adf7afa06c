#pragma once

namespace game {

// The stage scripts and their common services.
void register_stages_types();

}  // namespace game
