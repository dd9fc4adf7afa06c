#pragma once
// Registration of every script type: one flat list per folder, called once at start-up.
namespace game {
void register_all_types();  // the engine's types and every game script
}
