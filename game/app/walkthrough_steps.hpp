#pragma once
// The game's own walkthrough steps: advance the conversation, select an inventory box, press
// the open window's back button, and expectations on state words and clear flags.
namespace game {
void register_walkthrough_steps();
}
