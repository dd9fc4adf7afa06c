#pragma once
namespace game {
// Registers the start-up scripts (MainController, BootController, SaveResetDialog).
void register_data_types();
}
