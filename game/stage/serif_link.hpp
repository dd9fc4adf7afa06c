#pragma once
// What the game controller needs of the dialogue player: its two progress events. The dialogue
// player script (registered as "SerifController") derives from engine::Component and from this
// class; the game controller finds it among the scripts of its `serifController` object and
// starts conversations by the method name "SerifEvent".
#include "engine/core/event.hpp"

namespace game {

class SerifEvents {
 public:
  virtual ~SerifEvents() = default;
  // Fires with the sheet row of every step before it is shown.
  engine::Event<int> SerifShowNowHandler;
  // Fires with the end row position when a conversation ends.
  engine::Event<int> SerifShowCompleteHandler;
};

}  // namespace game
