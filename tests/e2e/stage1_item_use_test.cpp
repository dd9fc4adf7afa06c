// Item-use places: the four outcomes of a tap and their order, the skip setting, items that
// come back at stage entry, and the shelf's glass door that takes a key.
#include "support/stage1_scene.hpp"

#include "game/objects/items.hpp"
#include "game/objects/area_a.hpp"

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// A place that wants the teapot and writes down what it is asked, and whether the pot was still
// in the inventory at that moment.
class probe_place : public game::w_item_use_common {
 public:
  MZ_SCRIPT(probe_place, game::w_item_use_common);
  // Each hook below adds one entry, so comparing the whole list checks the order of the calls and
  // also that no other hook ran.
  Names journal;
  // The answer ShouldExec gives; false makes the place refuse even the item it wants.
  bool allow = true;
  std::string TargetItemName() override { return "item_pod"; }
  bool ShouldExec(const std::string& name) override {
    note("ShouldExec " + name);
    return allow;
  }
  void PreSelect(const std::string&) override { note("PreSelect"); }
  void Select() override { note("Select"); }
  void Skip() override { note("Skip"); }
  void NotSelect() override { note("NotSelect"); }
  void Exception() override { note("Exception"); }
  // Left empty so that restoring a saved state does nothing to the probe and adds nothing to the
  // journal.
  void InitTask(const std::string&) override {}

 private:
  // The inventory is read at the moment of the call. "PreSelect (held)" followed by a plain
  // "Select" therefore means that the pot left its box between the two.
  void note(const std::string& what) { journal.push_back(what + (held("item_pod") ? " (held)" : "")); }
};

class Stage1ItemUse : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    // SetUp runs for each test but the registry is shared by them all, so the static flag lets the
    // probe type be added once per process.
    static bool registered = false;
    if (!registered) engine::Registry::instance().add<probe_place>();
    registered = true;
    enter(1);
    engine::Object* o = find("/Canvas")->add_child("probe_place");
    o->rect().pos = {320, 500};
    o->add_component<engine::Image>();
    o->add_component<engine::Button>();
    // The script is created by its registered name, which is why the type had to be added above.
    // The cast is unchecked and relies on that name belonging to probe_place.
    place = static_cast<probe_place*>(engine::Registry::instance().add_to(o, "probe_place"));
    frames(1);
  }
  void tap_place() { place->obj().get_component<engine::Button>()->click(); }
  probe_place* place = nullptr;
};

TEST_F(Stage1ItemUse, ATapEndsInOneOfFourOutcomesInAFixedOrder) {
  tap_place();
  EXPECT_EQ(place->journal, Names{"Exception"}) << "nothing selected";

  items()->ItemGet(std::string("item_chopsticks_01"), {}, false);
  select("item_chopsticks_01");
  place->journal.clear();
  tap_place();
  EXPECT_EQ(place->journal, Names{"NotSelect"}) << "the wrong item";
  // A wrong item is not used up: it stays in the first box, which is why the pot lands in the
  // second one below.
  EXPECT_EQ(held()[0], "item_chopsticks_01");

  items()->ItemGet(std::string("item_pod"), {}, false);
  select("item_pod");
  place->journal.clear();
  place->allow = false;
  tap_place();
  // A refusal ends the tap right there: neither NotSelect nor Skip follows, and the pot is kept.
  EXPECT_EQ(place->journal, Names{"ShouldExec item_pod (held)"}) << "a place may refuse the right item";
  EXPECT_EQ(held()[1], "item_pod");

  // The pot is still selected after the refusal, so the next tap needs no new selection.
  place->allow = true;
  place->journal.clear();
  tap_place();
  // The item has left its box before Select, so what Select starts comes after it has gone.
  EXPECT_EQ(place->journal, (Names{"ShouldExec item_pod (held)", "PreSelect (held)", "Select", "Skip"}));
  // The second box is emptied after the use, while the place still keeps hold of the item it was
  // given.
  EXPECT_EQ(held()[1], "");
  EXPECT_EQ(place->box_item->name(), "item_pod");
}

TEST_F(Stage1ItemUse, APlaceSetToSkipOnlySkips) {
  // With this set, a tap goes straight to Skip: ShouldExec is not asked, and the matching item
  // stays in its box although it is selected.
  place->isSkip = true;
  items()->ItemGet(std::string("item_pod"), {}, false);
  select("item_pod");
  tap_place();
  EXPECT_EQ(place->journal, Names{"Skip (held)"});
  EXPECT_EQ(held()[0], "item_pod");
}

TEST_F(Stage1ItemUse, AHeldItemComesBackSilentlyAtStageEntryAndItsTwinGoes) {
  engine::Object* closeup = find(std::string(kUpItem) + "/Hiddens/item_cable");
  ASSERT_NE(closeup, nullptr);
  const std::string twin = std::string(kUpWindow) + "/Hiddens/WinA/w_a_tana/item_cable";
  // Checked beforehand so that the null result further down proves a removal and not a wrong path.
  ASSERT_NE(find(twin), nullptr);
  // Calling InitTask directly with the stored state stands for stage entry, without reloading the
  // stage.
  closeup->get_component<game::item_cable>()->InitTask("AVAILABLE");
  // The twin is looked up after a frame has passed, which gives its removal time to take effect.
  frames(1);
  EXPECT_EQ(held()[0], "item_cable");
  EXPECT_EQ(find(twin), nullptr);
  EXPECT_FALSE(talking());
  EXPECT_EQ(ui()->currentObjectName, "") << "no close-up opens";
}

TEST_F(Stage1ItemUse, TheShelfDoorOpensWithTheKeyAndOnlyWithIt) {
  tap_screen("a_tana");
  tap_window("w_a_tana/lock");
  EXPECT_TRUE(talking()) << "locked";
  // The talk has to be finished before the window is tapped again, otherwise the second tap on the
  // lock would meet an open conversation.
  ASSERT_TRUE(read_to_end());
  EXPECT_FALSE(shown(std::string(kShown) + "w_a_tana/opened"));

  // The key gets its own row with an empty state, so that using it has a record to turn into
  // "USED".
  qm()->dbManager->execute(
      "INSERT INTO ObjectDataSource (name_jp, name, stat, section_data, action_data, trigger_data) VALUES (?, ?, ?, ?, ?, ?)",
      {std::string("鍵"), std::string("item_tanakey"), std::string(), std::string("D"), std::string("Get"), std::string()});
  // The key is built by hand with a picture and a button. Its click passes the object itself to
  // ItemUse, which is how selecting it and then tapping the lock can work.
  engine::Object* key = find("/Canvas/UI/Hiddenbox")->add_child("item_tanakey");
  key->add_component<engine::Image>();
  key->add_component<engine::Button>()->on_click.add([this, key] { items()->ItemUse(key); });
  items()->ItemGet(std::string("item_tanakey"), {}, false);
  select("item_tanakey");
  tap_window("w_a_tana/lock");
  EXPECT_EQ(qm()->GetObjectData("item_tanakey"), "USED");
  EXPECT_TRUE(shown(std::string(kShown) + "w_a_tana/opened"));
  // The lock gives way to the opened door, so the two are not shown together, and the key's box is
  // empty afterwards.
  EXPECT_FALSE(shown(std::string(kShown) + "w_a_tana/lock"));
  EXPECT_EQ(held()[0], "");
}

}  // namespace
}  // namespace stage_testing
