#pragma once
namespace game {
// Registers the start-up scripts (MainController, BootController).
void register_data_types();
}
