#pragma once
namespace game {
// Registers every object script: the family bases, the input boxes, then each area's members
// and the members of the item close-up, the pick-ups, the people and the gimmicks.
void register_objects_types();
}
