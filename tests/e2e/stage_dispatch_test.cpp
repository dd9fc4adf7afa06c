// The tap dispatch of the area scripts on the real stage scene: "Win" with its object scripts'
// PrepareTask / CheckExec and the stage event hooks, "Get" with ShouldTask and the dependent
// lists, "Gimmick", the opened window lock, state words handed out, and the areas' per-stage
// objects and events.
#include "support/stage_scene.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/sql.hpp"

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// Starts stage 9 on screen A and gives the tests probe scripts that write their calls into one
// shared journal. A test hangs probes on an object, taps it or calls the area directly, then
// compares the journal with the order of calls it expects.
class StageDispatch : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    start_stage(9);
    go(0, 0);
  }
  std::string on(const std::string& letter, const std::string& name) const {
    return std::string(kContent) + "/" + letter + "/" + name;
  }
  // A fresh object of the "Get" row "item_pod" on screen A, tappable, with no scripts of its own.
  engine::Object* fresh_pod() {
    qm()->UpdObjectDataWithoutProgress("item_pod", "");  // not yet picked up in this test
    engine::Object* holder = find(std::string(kContent) + "/A");
    engine::Object* obj = holder->add_child("item_pod");
    // Borrows the fan's place on the screen, so the new object needs no coordinates of its own.
    obj->rect() = find(on("A", "a_senpuki"))->rect();
    obj->add_component<engine::Image>();
    return obj;
  }
  // Adds a probe script of the named type to an object and ties it to the journal. The tag tells
  // several probes on one object apart.
  HookProbe* probe(engine::Object* o, const char* type, const std::string& tag) {
    if (!o) {
      // Callers use the result at once and a gtest ASSERT cannot leave a function that returns a
      // value. The failure is recorded here instead, and a shared dummy probe takes the writes
      // that follow.
      ADD_FAILURE() << "no object to probe";
      static HookProbe none;
      return &none;
    }
    // The type name is looked up at run time but the cast is fixed, so each name passed in must
    // stand for HookProbe or a class derived from it.
    auto* p = static_cast<HookProbe*>(engine::Registry::instance().add_to(o, type));
    p->tag = tag;
    p->journal = &journal;
    return p;
  }
  std::string shown_window() const {
    auto names = children_of(std::string(kUpWindow) + "/Show");
    return names.empty() ? "" : names.front();
  }
  // Entries read "tag.Method" in the order of the calls across all probes of the test, such as
  // "one.PrepareTask".
  Names journal;
};

TEST_F(StageDispatch, WinAsksTheFirstCheckExecOnly) {
  // The answers of the two scripts and whether the window opens. The row {false, true} is the
  // telling one: a yes from the second script does not open the window.
  struct Case {
    bool first, second;
    bool opens;
  } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
  engine::Object* fan = find(on("A", "a_senpuki"));
  // Adding order is asking order, so "one" is the script whose answer counts.
  HookProbe* a = probe(fan, "HookProbe", "one");
  HookProbe* b = probe(fan, "HookProbe", "two");
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
    // The probes stay on the fan for all three rows, so the calls of the row before have to be
    // dropped.
    journal.clear();
    a->check = c.first;
    b->check = c.second;
    ASSERT_TRUE(tap(on("A", "a_senpuki")));
    // Every script prepares; only the first answers.
    EXPECT_EQ(journal, (Names{"one.PrepareTask", "two.PrepareTask", "one.CheckExec"}));
    EXPECT_EQ(shown_window(), c.opens ? "w_a_senpuki" : "");
    // Without this the window of a row that opened it would still be on show when the next row
    // expects none.
    uw()->popall();
    settle();
  }
}

// Gives a fixed answer and writes down each question as "tag:screen/object". The list is held by
// reference, so several hooks can share it and it must outlive them.
class Hook : public game::StageEventHook {
 public:
  Hook(bool answer, Names& asked, std::string tag) : answer_(answer), asked_(asked), tag_(std::move(tag)) {}
  bool ShouldResponse(engine::Object* screen, const std::string& name) override {
    asked_.push_back(tag_ + ":" + screen->name() + "/" + name);
    return answer_;
  }

 private:
  bool answer_;
  Names& asked_;
  std::string tag_;
};

TEST_F(StageDispatch, TheFirstHookThatSaysNoKeepsTheWindowShut) {
  Names asked;
  Hook yes(true, asked, "yes"), no(false, asked, "no"), later(true, asked, "later");
  // The area is handed pointers to locals of this test, in the order they are to be asked.
  area("A")->StageEventHooks = {&yes, &no, &later};
  ASSERT_TRUE(tap(on("A", "a_senpuki")));
  // "later" is missing from the list: the asking ends at the first no.
  EXPECT_EQ(asked, (Names{"yes:A/a_senpuki", "no:A/a_senpuki"}));
  EXPECT_EQ(shown_window(), "");
  // Takes the pointers out before the hooks go out of scope. The second tap then shows that it was
  // the hook that kept the window shut.
  area("A")->StageEventHooks.clear();
  settle();
  ASSERT_TRUE(tap(on("A", "a_senpuki")));
  EXPECT_EQ(shown_window(), "w_a_senpuki");
}

TEST_F(StageDispatch, GetStopsAtTheFirstShouldTaskThatSaysNo) {
  engine::Object* pod = fresh_pod();
  area("A")->attachTrigger(pod);
  HookProbe* first = probe(pod, "DeleteObjectsProbe", "one");
  probe(pod, "DeleteObjectsProbe", "two");
  // Only the first script refuses; the second keeps its default answer and would show up in the
  // journal if it were asked.
  first->should = false;
  journal.clear();
  const std::string before = qm()->GetObjectData("item_pod");
  area("A")->actionTask(pod);
  // The refusal comes before the first script's own OptionalTask and before anything of the second
  // script.
  EXPECT_EQ(journal, (Names{"one.ShouldTask"}));
  EXPECT_EQ(qm()->GetObjectData("item_pod"), before);  // nothing was picked up
  EXPECT_TRUE(children_of("/Canvas/UI/Itembox/box0").empty());
  // A frame passes before the look, so a removal that was merely pending would show.
  frames(1);
  EXPECT_TRUE(engine::alive(pod));
}

// Each row puts two scripts with a list each on a fresh object, picks it up and looks at which
// list is gone. The lists are not merged: the last script of a list-carrying type replaces the one
// before.
TEST_F(StageDispatch, GetDestroysTheLastScriptsDependentList) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    // The object itself survives in all three rows, because the probes do not remove it; only a
    // list goes.
    bool first_list_destroyed, second_list_destroyed, object_destroyed;
  } cases[] = {
      {"two DeleteObjects lists: the second wins", "DeleteObjectsProbe", "DeleteObjectsProbe", false, true, false},
      {"Delobjctes serves as well", "DeleteObjectsProbe", "DelobjctesProbe", false, true, false},
      {"a script without a list keeps the one before", "DeleteObjectsProbe", "HookProbe", true, false, false},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Object* holder = find(std::string(kContent) + "/A");
    engine::Object* obj = holder->add_child("item_pod");  // a fresh object of a "Get" row
    obj->rect() = find(on("A", "a_senpuki"))->rect();
    obj->add_component<engine::Image>();
    engine::Object* l1 = holder->add_child("first_list_" + std::to_string(n));
    // The counter goes up here, after both names are made, so a row's pair shares a number, such
    // as first_list_0 and second_list_0, and no name comes twice.
    engine::Object* l2 = holder->add_child("second_list_" + std::to_string(n++));
    // Without the area's own pick-up script, only the probes answer.
    area("A")->attachTrigger(obj);
    probe(obj, c.first, "one")->list = {l1};
    // In the third row this fills the list of a plain HookProbe, which does not count as a
    // dependent list, so l2 lives and l1 goes.
    probe(obj, c.second, "two")->list = {l2};
    journal.clear();
    area("A")->actionTask(obj);
    // Each script is asked and run before the next one is asked; the questions are not all put
    // first.
    EXPECT_EQ(journal, (Names{"one.ShouldTask", "one.OptionalTask", "two.ShouldTask", "two.OptionalTask"}));
    frames(1);
    EXPECT_EQ(!engine::alive(l1), c.first_list_destroyed);
    EXPECT_EQ(!engine::alive(l2), c.second_list_destroyed);
    EXPECT_EQ(!engine::alive(obj), c.object_destroyed);
    // Each row picks up an item_pod, so the inventory and the pick-up window are put back before
    // the next one.
    items()->ItemUsedWithoutDestroy(find("/Canvas/UI/Itembox/box0/item_pod"));
    ui()->close();
    // The pick-up left the object on the screen, and the next row adds another under the same
    // name.
    if (engine::alive(obj)) obj->destroy();
    frames(1);
  }
}

TEST_F(StageDispatch, TheDefaultPickUpScriptTakesTheObjectAway) {
  GTEST_SKIP() << "written against the placeholder stage content that stage 1 replaced; to be re-pointed at objects no stage-1 checkpoint rewinds";
  engine::Object* pod = fresh_pod();
  area("A")->attachTrigger(pod);
  ASSERT_NE(engine::Registry::instance().add_to(pod, "get_item_common"), nullptr);
  area("A")->actionTask(pod);
  EXPECT_TRUE(logged("OptionalTask"));
  frames(1);
  EXPECT_FALSE(engine::alive(pod));
  EXPECT_EQ(children_of("/Canvas/UI/Itembox/box0"), Names{"item_pod"});
  EXPECT_EQ(ui()->currentObjectName, "item_pod");
}

TEST_F(StageDispatch, AGetObjectInsideAWindowIsPickedUpThere) {
  GTEST_SKIP() << "written against the placeholder stage content that stage 1 replaced; to be re-pointed at objects no stage-1 checkpoint rewinds";
  go(1, 0);
  ASSERT_TRUE(tap(on("B", "b_kibako_inputbox")));
  settle();
  const std::string cable = std::string(kUpWindow) + "/Show/w_b_kibako_inputbox/item_cable";
  ASSERT_TRUE(tap(cable));
  EXPECT_EQ(children_of("/Canvas/UI/Itembox/box0"), Names{"item_cable"});
  EXPECT_EQ(qm()->GetObjectData("item_cable"), "AVAILABLE");
  frames(1);
  EXPECT_EQ(find(cable), nullptr);
}

TEST_F(StageDispatch, GimmickOpensTheWindowAndRunsItsFirstGimmick) {
  go(5, 0);
  // Found under Hiddens while the window is still shut; the probes go on before the tap that opens
  // it.
  engine::Object* win = find(std::string(kUpWindow) + "/Hiddens/WinG/w_g_saisen");
  // Switched off for the first script only, as its gimmick is the one that will run.
  probe(win, "HookProbe", "one")->throws = false;
  probe(win, "HookProbe", "two");
  ASSERT_TRUE(tap(on("G", "g_saisen")));
  EXPECT_EQ(shown_window(), "w_g_saisen");
  // The window protocol calls come first, then the gimmick of the first script only; a Win's
  // checks are not asked.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "one.Gimmick"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "two.Gimmick"), 0);
  // The journal also holds other window calls, so single entries are counted here instead of
  // comparing the whole list.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "one.CheckExec"), 0);
}

TEST_F(StageDispatch, AGimmickWhoseWindowWaitsIsNotRun) {
  go(5, 0);
  probe(find(std::string(kUpWindow) + "/Hiddens/WinG/w_g_saisen"), "HookProbe", "one");
  // With the area's start marked as not complete, the tap still lands but the gimmick must not be
  // called.
  area("G")->isCompleteStart = false;
  ASSERT_TRUE(tap(on("G", "g_saisen")));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "one.Gimmick"), 0);
  area("G")->isCompleteStart = true;
}

TEST_F(StageDispatch, AnOpenedWindowLockActsAsTheWindow) {
  // Only the word "OPEN" makes a tap on the lock lead to the window behind it; an empty word and
  // "CHECK" both lead to the lock's own window.
  struct Case {
    const char* lock_state;
    const char* opens;
  } cases[] = {{"OPEN", "w_a_window"}, {"", "w_a_window_input_box"}, {"CHECK", "w_a_window_input_box"}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string("lock: ") + c.lock_state);
    qm()->UpdObjectDataWithoutProgress("a_window_input_box", c.lock_state);
    ASSERT_TRUE(tap(on("A", "a_window_input_box")));
    EXPECT_EQ(shown_window(), c.opens);
    uw()->popall();
    settle();
  }
}

TEST_F(StageDispatch, ATapOnAChildWithoutARowDoesNothing) {
  engine::Object* sticker = find(on("A", "a_senpuki"))->add_child("sticker");
  // Anchors at both corners with no extra size stretch the sticker over the whole fan, so the
  // sticker and not the fan receives the tap.
  sticker->rect().anchor_min = {0, 0};
  sticker->rect().anchor_max = {1, 1};
  sticker->rect().size = {0, 0};
  sticker->add_component<engine::Image>();
  ASSERT_TRUE(tap(on("A", "a_senpuki/sticker")));
  EXPECT_EQ(shown_window(), "");
  // The window stack is checked as well as the display, so a window that was pushed but not yet
  // shown would fail too.
  EXPECT_TRUE(uw()->LIFO.empty());
}

// Keeps each state word it is given. A list and not a single value, so a missing call and a
// repeated one both fail the comparison.
class InitProbe : public engine::Component {
 public:
  MZ_SCRIPT(InitProbe, engine::Component);
  std::vector<std::string> stats;
  void Init(std::string stat) { stats.push_back(stat); }
  // Makes Init callable by name, which is how a script can be reached without its type being
  // known.
  static void bind(engine::Binder<InitProbe>& b) { b.method<&InitProbe::Init>("Init"); }
};

TEST_F(StageDispatch, StateWordsGoToObjectsByNameWithoutTheirFirstWPrefix) {
  // The registry is a single shared instance, so the flag keeps the type from being added again if
  // the test is repeated in one process.
  static bool registered = false;
  if (!registered) engine::Registry::instance().add<InitProbe>();
  registered = true;
  qm()->UpdObjectDataWithoutProgress("a_senpuki", "ENABLE");
  // The first "w_" is cut wherever it stands, and the rest is looked up. "a_senw_puki" becomes
  // "a_senpuki" and gets the word, while "xw_a_senpuki" becomes "xa_senpuki", which matches
  // nothing.
  struct Case {
    const char* name;
    std::vector<std::string> stats;
  } cases[] = {{"w_a_senpuki", {"ENABLE"}}, {"a_senw_puki", {"ENABLE"}}, {"xw_a_senpuki", {}}, {"a_senpuki", {"ENABLE"}}};
  std::vector<InitProbe*> probes;
  for (auto& c : cases) {
    engine::Object* o = find(std::string(kContent) + "/A")->add_child(c.name);
    probes.push_back(static_cast<InitProbe*>(engine::Registry::instance().add_to(o, "InitProbe")));
  }
  // The rows are fetched after the word was changed above, so that objInit hands out "ENABLE" and
  // not an older copy.
  area("A")->sourceStore = qm()->GetObjectWithSection("A");
  area("A")->objInit();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(probes[i]->stats, cases[i].stats) << cases[i].name;
}

TEST_F(StageDispatch, EAreasNextKeyLeadsToTheLivingRoom) {
  go(3, 0);
  area("E")->GoNext("next");
  settle();
  EXPECT_EQ(current_screen(), "A");
}

// ---------------------------------------------------------------- per-stage objects and events
struct StageObjects {
  // The stage the row belongs to; a run skips the rows of other stages.
  int stage;
  const char* path;  // under the screen content or the evacuation holder
  // The object's own switch, which can be on even while the screen above it is inactive.
  bool active;
};

// The parameter is the stage number.
class StageAreaObjects : public StageScene, public ::testing::WithParamInterface<int> {};

TEST_P(StageAreaObjects, EachStageSwitchesItsObjects) {
  static const StageObjects kObjects[] = {
      {1, "A/a_tray", true},        {1, "A/item_chopsticks", true}, {1, "A/next", false},     {2, "A/a_tray", false},
      {2, "B/b_mama", true},        {2, "B/next", false},           {2, "B/b_morning_glory", true},
      {3, "C/c_gatekeeper", true},  {3, "C/next", false},           {3, "D/d_tree", false},   {3, "D/d_bottle", true},
      {4, "A/a_toolbox", true},     {4, "B/b_morning_glory", false}, {4, "D/d_bridge", true}, {4, "D/d_bottle", false},
      {4, "E/e_icecase", true},     {6, "B/b_none_laundr", true},   {6, "B/b_laundry", false}, {6, "D/next", true},
      {6, "F/f_scoop", true},       {7, "G/g_offering/cloth", true}, {7, "G/g_offering/flower", false},
      {8, "A/a_riceball/dish/riceball", false}, {8, "E/item_case", true}, {8, "F/next2", true}, {8, "D/d_base/item_rope", false},
      {9, "A/a_tray", false},       {9, "D/next", false},           {9, "B/next", true},
  };
  const int stage = GetParam();
  start_stage(stage, false);
  for (auto& o : kObjects) {
    if (o.stage != stage) continue;
    engine::Object* obj = find(std::string(kContent) + "/" + o.path);
    // Screens not in use at this stage are set aside in the evacuation holder, so an object
    // missing from the content is looked for there.
    if (!obj) obj = find(std::string("/Canvas/Screen/Evacuation/") + o.path);
    ASSERT_NE(obj, nullptr) << o.path;
    EXPECT_EQ(obj->active_self(), o.active) << "stage " << stage << ": " << o.path;
  }
}

// Has to be kept in step with the table: rows of a stage not listed here are never checked, and a
// listed stage without rows passes without checking an object.
INSTANTIATE_TEST_SUITE_P(Stages, StageAreaObjects, ::testing::Values(1, 2, 3, 4, 6, 7, 8, 9));

// Starts no stage in its set-up, so that each test picks its own.
class StageEvents : public StageScene {};

TEST_F(StageEvents, TheBridgeEventOfStageThreeRunsOncePerScene) {
  start_stage(3);
  auto* serif = static_cast<FakeSerifController*>(engine::Registry::instance().add_to(find("/Controller/SerifController"), "FakeSerifController"));
  // The view is entered, left and entered again, so an event tied to each showing would be
  // recorded twice.
  go(2, 1);
  go(2, 0);
  go(2, 1);
  EXPECT_EQ(serif->events, Names{"st03_move_bridge"});
  EXPECT_EQ(qm()->GetObjectData("st03_move_bridge"), "CHECK");
}

}  // namespace
}  // namespace stage_testing
