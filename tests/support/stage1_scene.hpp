#pragma once
// The fixture of the stage-1 tests: the real "Game" scene at stage 1 with the real dialogue
// player, and short-cuts for what a player does there: tap a screen object or a part of the
// window on display, select an inventory item, read a conversation to its end.
#include "support/stage_scene.hpp"

#include <string>

namespace stage_testing {

class Stage1Scene : public StageScene {
 protected:
  static constexpr const char* kA = "/Canvas/Screen/Viewport/Content/A/";
  static constexpr const char* kShown = "/Canvas/UpRoot/UpWindow/Show/";
  static constexpr const char* kItemShown = "/Canvas/UpRoot/UpItem/Show/";
  static constexpr const char* kPanel = "/Canvas/SerifWindow/SerifArea";

  // Starts stage `stage` and reads its opening conversation to the end.
  void enter(int stage = 1);
  // Taps an object of screen A / a part of the window on display, then lets the short tap
  // blocker of window changes go away.
  void tap_screen(const std::string& name);
  void tap_window(const std::string& path);
  // Selects the inventory item `name` (it must be held and not selected yet).
  void select(const std::string& name);
  // Whether a conversation is on display.
  bool talking() const;
  // Taps the dialogue panel on until it closes; false when it never does.
  bool read_to_end();
  // The name of the top window on display ("" when none).
  std::string shown_window() const;
  // Names of the items in the ten inventory boxes ("" for an empty box).
  std::vector<std::string> held() const;
};

}  // namespace stage_testing
