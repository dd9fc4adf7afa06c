#pragma once
// What the stage needs of the dialogue player, typed: its two progress events and the calls the
// game controller, the stage root and the stage scripts make. The dialogue player script
// (registered as "SerifController") derives from engine::Component and from this class; the
// callers find it among the scripts of their `serifController` object by type, and a missing
// one is logged by name. Test doubles implement what they need (SerifEvent at least).
#include "engine/core/event.hpp"

#include <string>

namespace game {

class SerifEvents {
 public:
  virtual ~SerifEvents() = default;
  // Fires with the sheet row of every step before it is shown.
  engine::Event<int> SerifShowNowHandler;
  // Fires with the end row position when a conversation ends.
  engine::Event<int> SerifShowCompleteHandler;

  // Starts the conversation `key` of the stage's sheet.
  virtual void SerifEvent(const std::string& key) = 0;
  // Shows one line that is not in the sheet.
  virtual void SerifCommonEvent(const std::string&) {}
  // Loads the stage's conversation sheet.
  virtual void loadSerif(int) {}
  // Hides the conversation panel without an animation.
  virtual void PrepareHidden() {}
};

}  // namespace game
