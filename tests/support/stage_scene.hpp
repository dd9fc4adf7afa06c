#pragma once
// The fixture of the stage-scene tests: a data folder seeded from the shipped sheets, the real
// "Game" scene loaded for a chosen stage and run until its set-up is done, and short-cuts to its
// controllers. Test doubles for the scripts that other parts of the game provide (the dialogue
// player, object scripts with protocol hooks) are registered here under test-only names.
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"
#include "game/stage/abcdefg.hpp"
#include "game/stage/game.hpp"
#include "game/stage/game_controller.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/query_manager_script.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/serif_link.hpp"
#include "game/stage/upitem_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "support/engine_fixture.hpp"

#include <string>
#include <vector>

namespace stage_testing {

// Stands in for the dialogue player: records the conversations asked for and ends one on demand.
// Added beside the scene's own dialogue player, it takes that player's place.
class FakeSerifController : public engine::Component, public game::SerifEvents {
 public:
  MZ_SCRIPT(FakeSerifController, engine::Component);
  std::vector<std::string> events;
  void awake() override {
    std::vector<engine::Component*> players;
    for (auto& c : obj().components())
      if (c.get() != this && dynamic_cast<game::SerifEvents*>(c.get())) players.push_back(c.get());
    for (auto* c : players) obj().destroy_component(c);
  }
  void SerifEvent(const std::string& key) override { events.push_back(key); }
  // What the player does at the end of a conversation.
  void finish(int row) { SerifShowCompleteHandler.invoke(row); }
  static void bind(engine::Binder<FakeSerifController>& b) { b.method<&FakeSerifController::SerifEvent>("SerifEvent"); }
};

// An object script with every hook of the tap and window protocols; answers settable, calls
// written to a shared journal as "tag.Hook".
class HookProbe : public engine::Component {
 public:
  MZ_SCRIPT(HookProbe, engine::Component);
  bool check = true;
  bool should = true;
  bool throws = false;
  std::vector<engine::Object*> list;
  std::vector<std::string>* journal = nullptr;
  std::string tag = "probe";
  void note(const std::string& what) {
    if (journal) journal->push_back(tag + "." + what);
    if (throws) throw std::runtime_error(tag + "." + what + " fails");
  }
  void PrepareTask() { note("PrepareTask"); }
  bool CheckExec() {
    note("CheckExec");
    return check;
  }
  bool ShouldTask() {
    note("ShouldTask");
    return should;
  }
  void OptionalTask() { note("OptionalTask"); }
  void Gimmick() { note("Gimmick"); }
  void getConditions() { note("getConditions"); }
  void execAnimation() { note("execAnimation"); }
  void OnShow() { note("OnShow"); }
  void OnHidden() { note("OnHidden"); }
  std::vector<engine::Object*> List() const { return list; }
  static void bind(engine::Binder<HookProbe>& b);
};
// The same, with its dependent list as the property "DeleteObjects" / "Delobjctes".
class DeleteObjectsProbe : public HookProbe {
 public:
  MZ_SCRIPT(DeleteObjectsProbe, engine::Component);
  static void bind(engine::Binder<DeleteObjectsProbe>& b);
};
class DelobjctesProbe : public HookProbe {
 public:
  MZ_SCRIPT(DelobjctesProbe, engine::Component);
  static void bind(engine::Binder<DelobjctesProbe>& b);
};

void register_test_types();

class StageScene : public testing_support::EngineFixture {
 protected:
  void SetUp() override;

  // Seeds the three state tables of the data folder from the shipped sheets.
  void seed();
  // Loads "Game" for `stage` and runs it until the stage set-up (loader wait, areas, close-up)
  // is done and, unless told otherwise, the chapter card and the start blocker are gone.
  void start_stage(int stage, bool past_chapter = true);
  // Shows the screen at (section, row) as a stage script's start would, and lets the input
  // blocker go away.
  void go(int section, int row);
  // Lets the half-second input blocker go away.
  void settle() { advance(0.6f); }

  game::Game* game() const;
  game::GameController* gc() const;
  game::ScreenController* sc() const;
  game::UpwinController* uw() const;
  game::UpitemController* ui() const;
  game::ItemController* items() const;
  game::QueryManagerScript* qm() const;
  game::ABCDEFG* area(const std::string& letter) const;
  // The screen letter on display (section and page).
  std::string current_screen() const;
  // Names of the children of an object, in order.
  std::vector<std::string> children_of(const std::string& path) const;
  bool shown(const std::string& path) const;
  // Sound effects requested since the last frame.
  std::vector<std::string> queued_se() const;
  // Every sound effect requested while `seconds` of frames run.
  std::vector<std::string> se_during(float seconds);
  std::string map_label() const;

  static constexpr const char* kUpWindow = "/Canvas/UpRoot/UpWindow";
  static constexpr const char* kUpItem = "/Canvas/UpRoot/UpItem";
  static constexpr const char* kContent = "/Canvas/Screen/Viewport/Content";
};

}  // namespace stage_testing
