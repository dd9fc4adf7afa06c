// The object-script families, one table each: a script, the state words it starts from, the item
// focused (if any), and what a tap or its hook leaves behind: state words, the conversation key
// started, the sound played. Each row runs on a fresh object of the real stage scene at stage 1,
// with a dialogue stand-in that writes down the keys it is asked to play.
#include "game/objects/area_a.hpp"
#include "game/objects/get_item_common.hpp"
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_window_common.hpp"
#include "support/stage1_scene.hpp"

#include <algorithm>
#include <utility>

namespace stage_testing {
namespace {

using States = std::vector<std::pair<std::string, std::string>>;
using Keys = std::vector<std::string>;

class Families : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    enter(1);
    serif = static_cast<FakeSerifController*>(
        engine::Registry::instance().add_to(find("/Controller/SerifController"), "FakeSerifController"));
    ASSERT_NE(serif, nullptr);
    frames(1);
  }

  // A fresh object on the canvas carrying `script` (with a button, as tap targets have).
  engine::Component* make(const std::string& script) {
    engine::Object* o = find("/Canvas")->add_child(script);
    o->rect().pos = {320, 500};
    o->add_component<engine::Image>();
    o->add_component<engine::Button>();
    engine::Component* c = engine::Registry::instance().add_to(o, script);
    EXPECT_NE(c, nullptr) << script;
    frames(1);
    return c;
  }

  // Writes a state word, adding the object's row first when the stage-1 sheets have none.
  void set_state(const std::string& name, const std::string& word) {
    if (!qm()->GetObjectDataSource(name))
      qm()->dbManager->execute(
          "INSERT INTO ObjectDataSource (name_jp, name, stat, section_data, action_data, trigger_data) VALUES (?, ?, ?, ?, ?, ?)",
          {name, name, std::string(), std::string("B"), std::string("Get"), std::string()});
    qm()->UpdObjectData(name, word);
  }
  void set_states(const States& states) {
    for (auto& [name, word] : states) set_state(name, word);
  }
  void expect_states(const States& states, const std::string& row) {
    for (auto& [name, word] : states) EXPECT_EQ(qm()->GetObjectData(name), word) << row << ": " << name;
  }

  // Puts an item into the inventory and selects it.
  void hold_and_select(const std::string& item) {
    set_state(item, "");
    if (!find("/Canvas/UI/Hiddenbox/" + item)) {
      engine::Object* icon = find("/Canvas/UI/Hiddenbox")->add_child(item);
      icon->add_component<engine::Image>();
      icon->add_component<engine::Button>()->on_click.add([this, icon] { items()->ItemUse(icon); });
    }
    items()->ItemGet(item, {}, false);
    frames(1);
    select(item);
  }

  static bool has_se(const std::vector<std::string>& se, const std::string& name) {
    return std::find(se.begin(), se.end(), name) != se.end();
  }

  FakeSerifController* serif = nullptr;
};

// ---------------------------------------------------------------- objects that talk (TalkRow)
TEST_F(Families, TalkingObjectsTalkMarkTheirStageAndLetTheWindowOpen) {
  struct Row {
    const char* script;
    int stage;
    Keys conversation;
    States after;
  };
  const Row rows[] = {
      {"a_calendar", 1, {"cmn_a_calendar"}, {{"st02_check_calendar", ""}}},
      {"a_calendar", 2, {"cmn_a_calendar"}, {{"st02_check_calendar", "CHECK"}}},
      {"a_limit", 1, {"st01_limit"}, {}},
      {"a_box", 1, {}, {}},
      {"h_wall", 1, {}, {}},
      // The morning glories say their line in every stage; stage 2 notes the visit too.
      {"b_morning_glory", 1, {"cmn_b_morning_glory"}, {{"st02_check_morning_glory", ""}}},
      {"b_morning_glory", 2, {"cmn_b_morning_glory"}, {{"st02_check_morning_glory", "CHECK"}}},
      // Stage 4: the toolbox notes that it has been seen, in its own stage only.
      {"a_toolbox", 1, {}, {{"st04_check_toolbox", ""}}},
      {"a_toolbox", 4, {}, {{"st04_check_toolbox", "CHECK"}}},
      {"e_icecase", 4, {"st04_icecase"}, {}},
  };
  for (const Row& r : rows) {
    const std::string row = std::string(r.script) + " in stage " + std::to_string(r.stage);
    set_state("st02_check_calendar", "");
    serif->events.clear();
    gc()->StageNo = r.stage;
    auto* script = dynamic_cast<game::item_common*>(make(r.script));
    ASSERT_NE(script, nullptr) << row;
    EXPECT_TRUE(script->CheckExec()) << row << ": the close-up opens";
    EXPECT_EQ(serif->events, r.conversation) << row;
    expect_states(r.after, row);
  }
  gc()->StageNo = 1;
}

// ---------------------------------------------------------------- lock triggers (TriggerRow)
TEST_F(Families, ALockTriggerOpensItsWindowUntilItsLockIsOpen) {
  struct Row {
    const char* script;
    const char* state;  // of its own row
    bool opens;
  };
  const Row rows[] = {
      {"a_kibako_inputbox", "", true},          {"a_kibako_inputbox", "OPEN", false},
      {"g_woodbox_inputbox", "NOT_OPEN", true}, {"g_woodbox_inputbox", "OPEN", false},
      {"e_repairbox_inputbox", "OPEN", false},
      // Stage 3: the drawstring bag and father's toolbox
      {"d_kinchaku_inputbox", "", true},        {"d_kinchaku_inputbox", "OPEN", false},
      {"b_toolbox_inputbox", "", true},         {"b_toolbox_inputbox", "OPEN", false},
  };
  for (const Row& r : rows) {
    set_state(r.script, r.state);
    auto* script = dynamic_cast<game::item_common*>(make(r.script));
    ASSERT_NE(script, nullptr) << r.script;
    EXPECT_EQ(script->CheckExec(), r.opens) << r.script << " with " << r.state;
  }
}

// ---------------------------------------------------------------- lock windows (LockRow)
TEST_F(Families, ALockWindowStatesItsPreconditionAndWhatOpeningDoes) {
  struct Row {
    const char* script;
    std::pair<std::string, std::string> condition;
    States after_success;
    Keys conversation;
  };
  const Row rows[] = {
      // The wooden box's code is told at lunch: before it the box stays shut.
      {"w_a_kibako_inputbox", {"st01_eat_lunch", "CHECK"}, {{"a_kibako_inputbox", "OPEN"}}, {}},
      {"w_a_hasamicase_inputbox", {"a_senpuki", "ENABLE"}, {{"a_hasamicase_inputbox", "OPEN"}}, {}},
      {"w_b_monooki2_inputbox", {"item_hurin", "USED"}, {{"b_monooki2_inputbox", "OPEN"}}, {}},
      {"w_a_tv_inputbox", {"item_tirashi", "AVAILABLE"}, {{"a_tv_inputbox", "OPEN"}, {"item_tirashi", "USED"}}, {}},
      {"w_d_keisandoriru_inputbox", {"none", ""}, {{"d_keisandoriru_inputbox", "OPEN"}}, {"STAGE8_宿題完了"}},
      {"w_e_switchboard_inputbox", {"item_lostkinchaku", "USED"}, {{"e_switchboard_inputbox", "OPEN"}}, {"STAGE12_電気ON"}},
  };
  for (const Row& r : rows) {
    serif->events.clear();
    auto* lock = dynamic_cast<game::w_input_box_common*>(make(r.script));
    ASSERT_NE(lock, nullptr) << r.script;
    lock->setConditions();
    EXPECT_EQ(lock->conditions, game::LockConditions{r.condition}) << r.script;
    for (auto& [name, word] : r.after_success) set_state(name, "");
    lock->_Inputbox_success();
    // A solved lock clicks and shows its code for a moment before it opens.
    const auto sounds = se_during(1.f);
    expect_states(r.after_success, r.script);
    EXPECT_EQ(serif->events, r.conversation) << r.script;
    EXPECT_TRUE(has_se(sounds, "hako_open")) << r.script;
  }
}

// ---------------------------------------------------------------- item-use places
TEST_F(Families, AnItemUsePlaceTakesItsItemAndTalks) {
  struct Row {
    const char* script;
    States start;
    const char* focused;  // "" selects nothing
    States after;
    Keys conversation;
  };
  const Row rows[] = {
      {"tomato", {{"item_hasami", ""}}, "item_hasami", {{"item_hasami", "USED"}}, {"STAGE2_ハサミ使用"}},
      {"tomato", {{"item_hasami", ""}}, "", {{"item_hasami", ""}}, {"STAGE2_ハサミなし"}},
      {"tomato", {{"item_hasami", "USED"}}, "", {}, {"STAGE3_トマトなし"}},
      // The swing's barrier only gives way once the sweets have been handed over.
      {"swing", {{"item_okashi", ""}}, "item_bighasami", {{"item_bighasami", "AVAILABLE"}}, {}},
      {"swing", {{"item_okashi", "USED"}}, "item_bighasami", {{"item_bighasami", "USED"}}, {"STAGE7_ブランコ"}},
      {"st8_takeshi", {{"item_korired", ""}}, "", {}, {"STAGE8_氷旗たけし"}},
      {"use_korired", {}, "item_korired", {{"item_korired", "USED"}}, {"STAGE8_氷旗使用"}},
  };
  for (const Row& r : rows) {
    const std::string row = std::string(r.script) + (*r.focused ? std::string(" with ") + r.focused : " with nothing");
    set_states(r.start);
    engine::Component* place = make(r.script);
    ASSERT_NE(dynamic_cast<game::w_item_use_common*>(place), nullptr) << row;
    if (*r.focused) hold_and_select(r.focused);
    serif->events.clear();
    place->obj().get_component<engine::Button>()->click();
    frames(1);
    expect_states(r.after, row);
    EXPECT_EQ(serif->events, r.conversation) << row;
    // What stays in the inventory leaves it before the next row.
    for (engine::Object* box : items()->ItemBoxs)
      if (box)
        while (box->child_count() > 0) items()->ItemUsed(box->children().front().get());
    place->obj().destroy();
    frames(1);
  }
}

// ---------------------------------------------------------------- pick-ups (PickupTalkRow)
TEST_F(Families, APickUpWithAConversationStartsIt) {
  struct Row {
    const char* script;
    const char* conversation;
  };
  const Row rows[] = {
      {"get_item_card", "st06_get_card"},   {"get_item_pencil", "st02_get_pencil"},
      {"get_item_tool", "st04_get_tool"},   {"get_item_cup", "st03_get_cup"},
  };
  for (const Row& r : rows) {
    serif->events.clear();
    auto* pickup = dynamic_cast<game::get_item_common*>(make(r.script));
    ASSERT_NE(pickup, nullptr) << r.script;
    EXPECT_TRUE(pickup->ShouldTask()) << r.script;
    pickup->OptionalTask();
    EXPECT_EQ(serif->events, Keys{r.conversation}) << r.script;
  }
}

}  // namespace
}  // namespace stage_testing
