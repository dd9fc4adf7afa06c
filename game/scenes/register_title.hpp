#pragma once

namespace game {
// Registers the scripts of the title, stage select, opening and result window, and the
// decorations (with the recycling list view they use).
void register_title_types();
}  // namespace game
