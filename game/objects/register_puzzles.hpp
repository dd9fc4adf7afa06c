#pragma once

namespace game {

// The locks, the item-use places and the per-object scripts (after register_objects_types,
// whose item_common they build on).
void register_puzzle_types();

}  // namespace game
