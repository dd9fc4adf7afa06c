#pragma once
namespace game {
// Registers the stage scene's scripts: the root, the controllers, the area scripts and their
// companions, under the names the scene files use.
void register_stage_types();
}
