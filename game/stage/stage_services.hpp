#pragma once
// StageServices: what stage, area and object scripts share of the stage scene, in one place:
// the controllers, and the look-ups every script base used to write for itself (an area's
// screen, a window, an inventory icon, a conversation, a state word, using an item up, the
// stage script being played). The scene's installer (ProviderInstaller) makes one and publishes
// it under the id "StageServices"; each script base injects it with one line and forwards its
// own named helpers to it. Every look-up is a value: null or "" when the part is missing.
//
// Main thread only.
#include "engine/core/registry.hpp"
#include "game/objects/item_common.hpp"

#include <string>

namespace game {

class GameController;
class ItemController;
class UpwinController;
class UpitemController;
class ScreenController;
class QueryManagerScript;
class StageCommon;

class StageServices : public engine::Component {
 public:
  MZ_SCRIPT(StageServices, engine::Component);
  using WinType = item_common::WinType;

  GameController* gameController = nullptr;
  ItemController* itemController = nullptr;
  UpwinController* upwinController = nullptr;
  UpitemController* upitemController = nullptr;
  ScreenController* screenController = nullptr;
  QueryManagerScript* queryManager = nullptr;
  engine::Object* game = nullptr;  // the stage root "GAME", which carries the stage script

  // The area's screen object wherever it is (its screen setting).
  engine::Object* screen(WinType type) const;
  // The area's screen while it is a page of the scroll view; null while it is set aside.
  engine::Object* screen_in_scroll(WinType type) const;
  // The holder of the area's up windows ("WinA" ...), and a window under it by name.
  engine::Object* window_root(WinType type) const;
  engine::Object* window(WinType type, const std::string& name) const;
  // The inventory icon of an item held (the first box holding it), or null.
  engine::Object* icon(const std::string& item) const;
  // Starts a conversation of the stage's sheet.
  void talk(const std::string& key) const;
  // The state word of an object row ("" when it has none), and writing one.
  std::string state(const std::string& name) const;
  void set_state(const std::string& name, const std::string& word) const;
  // Takes a held item out of the inventory (its state word untouched).
  void take_out(const std::string& item) const;
  // Uses an item up: its state word becomes "USED" and it leaves the inventory.
  void use_item(const std::string& item) const;
  // The stage being played (the game controller's number, else the chosen one).
  int stage_no() const;
  // The stage script being played, or null; stage_as<Stage1>() when its class is known.
  StageCommon* stage() const;
  template <typename S>
  S* stage_as() const {
    return dynamic_cast<S*>(stage());
  }

  // The services of the loaded stage scene, or null outside one.
  static StageServices* current();
};

// The one injected link of a script base: bound with
//   b.inject<&Base::services>("StageServices").after_inject(&take_controllers<Base>)
// it gives the base's controller fields (gameController, itemController, upwinController,
// upitemController, screenController, queryManager) the services' controllers.
template <typename Script>
void take_controllers(Script* self) {
  StageServices* s = self->services;
  if (!s) return;
  self->gameController = s->gameController;
  self->itemController = s->itemController;
  self->upwinController = s->upwinController;
  self->upitemController = s->upitemController;
  self->screenController = s->screenController;
  self->queryManager = s->queryManager;
}

}  // namespace game
