// Item object scripts on the real stage scene: the initialisation wait of item_common, pick-up
// scripts that refuse and say why, and the inventory-full check.
#include "support/stage_scene.hpp"

#include "game/objects/pickups.hpp"
#include "game/objects/items.hpp"
#include "game/objects/item_common.hpp"

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// Tries item scripts on a running stage 8 by calling their checks directly instead of tapping the
// objects. Each test first arranges what the script reads, such as state words in the database or
// children in the inventory boxes, and then looks at the returned answer. Refusals are also
// followed through their side effects: a line recorded by the fake conversation controller, or a
// window push in the log. The fake is attached at the end of SetUp, once the stage is running.
class StageItems : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    start_stage(8);
    go(0, 0);
    serif = static_cast<FakeSerifController*>(engine::Registry::instance().add_to(find("/Controller/SerifController"), "FakeSerifController"));
  }
  // Adds a new component to an object that must already exist. The cast is unchecked, so T and the
  // type name have to be kept in step by the caller.
  template <typename T>
  T* script_on(const std::string& path, const char* type) {
    return static_cast<T*>(engine::Registry::instance().add_to(find(path), type));
  }
  FakeSerifController* serif = nullptr;
};

TEST_F(StageItems, InitWaitsForTheWindowsAndTheInventory) {
  GTEST_SKIP() << "written against the placeholder stage content that stage 1 replaced; to be re-pointed at objects no stage-1 checkpoint rewinds";
  // The close-up of the pod with its twin on screen A.
  const std::string closeup = std::string(kUpItem) + "/Hiddens/item_pod";
  auto* s = static_cast<game::item_base*>(find(closeup)->get_component_by_name("item_base"));
  ASSERT_NE(s, nullptr) << "the close-up of a \"Get\" item gets the default item script";
  engine::Object* twin = find(std::string(kContent) + "/A/item_pod");
  items()->isCompleteInit = false;
  engine::call(s, "Init", {std::string("USED")});
  engine::call(s, "Init", {engine::Value{}});  // a missing state word does nothing
  advance(1.f);
  EXPECT_TRUE(engine::alive(twin)) << "waiting for the inventory";
  items()->isCompleteInit = true;
  advance(0.2f);
  EXPECT_FALSE(engine::alive(twin)) << "a used item's twin goes";
}

TEST_F(StageItems, TheBambooGivesNothingUntilTheDrillIsSolved) {
  auto* take = script_on<game::get_item_take>("/Canvas/Screen/Evacuation/D/d_tree", "get_item_take");
  // The drill's word decides whether anything is given: only OPEN does, and CHECK still refuses.
  // On a refusal the pencil's word picks the line: none stored gives the first, AVAILABLE or USED
  // the second. A null line means that nothing may be said.
  struct Case {
    const char* drill;
    const char* pencil;
    bool gives;
    const char* says;
  } cases[] = {{"", "", false, "STAGE8_お母さん怒"}, {"", "AVAILABLE", false, "STAGE8_お母さん怒2"},
               {"CHECK", "USED", false, "STAGE8_お母さん怒2"}, {"OPEN", "", true, nullptr}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.drill) + "/" + c.pencil);
    // Events add up across calls, so they are emptied to leave only this row's line for the
    // comparison.
    serif->events.clear();
    // The ids are fixed and the insert replaces, so each row overwrites the words of the row
    // before.
    qm()->dbManager->execute("INSERT OR REPLACE INTO ObjectDataSource (id, name, stat) VALUES (900, 'd_keisandoriru_inputbox', ?)", {c.drill});
    qm()->dbManager->execute("INSERT OR REPLACE INTO ObjectDataSource (id, name, stat) VALUES (901, 'item_enpitsu', ?)", {c.pencil});
    EXPECT_EQ(take->ShouldTask(), c.gives);
    EXPECT_EQ(serif->events, c.says ? Names{c.says} : Names{});
  }
}

TEST_F(StageItems, TheInsectCageOpensItsLockFirst) {
  go(2, 0);
  engine::Object* cage = find(std::string(kContent) + "/C/c_cat");
  // The script switches between these two children: enable is off while the lock is closed and on
  // once it is open.
  cage->add_child("enable");
  cage->add_child("disable");
  auto* s = script_on<game::get_item_mushikago>(cage->path(), "get_item_mushikago");
  // The refusing call does work too: it pushes the lock's window and flips the two children, which
  // are checked a frame later.
  EXPECT_FALSE(s->ShouldTask());
  EXPECT_TRUE(logged("UpwinController/push: （通常）次に表示させるオブジェクト名(w_c_mushikago_inputbox)をスタックに追加します。"));
  frames(1);
  EXPECT_FALSE(find(cage->path() + "/enable")->active_self());
  EXPECT_TRUE(find(cage->path() + "/disable")->active_self());
  qm()->dbManager->execute("INSERT INTO ObjectDataSource (id, name, stat) VALUES (902, 'c_mushikago_inputbox', 'OPEN')");
  // The same script instance now agrees, so it reads the lock's word at each call and not once
  // when attached.
  EXPECT_TRUE(s->ShouldTask());
  frames(1);
  EXPECT_TRUE(find(cage->path() + "/enable")->active_self());
  EXPECT_FALSE(find(cage->path() + "/disable")->active_self());
}

TEST_F(StageItems, ATenthItemIsTheLimit) {
  auto* s = script_on<game::get_item_common>(std::string(kContent) + "/A/a_senpuki", "get_item_common");
  // Boxes 0 to 8 are taken, so one is free and the check passes. With box 9 taken as well it
  // refuses.
  for (int i = 0; i < 9; ++i) find("/Canvas/UI/Itembox/box" + std::to_string(i))->add_child("held");
  EXPECT_TRUE(s->TemochiCheck());
  find("/Canvas/UI/Itembox/box9")->add_child("held");
  EXPECT_FALSE(s->TemochiCheck());
  // The whole list is compared, which also proves that the passing check before said nothing.
  EXPECT_EQ(serif->events, Names{"STAGE6_手持ちMAX"});
}

}  // namespace
}  // namespace stage_testing
