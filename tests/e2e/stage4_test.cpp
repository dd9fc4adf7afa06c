// Stage 4 on the real scene: the items its events give (the coin without the item window), Back
// after every timed sequence, the father / courier thread and the screen changes it drives, the
// toolbox's digit lock, and the aunt of the shop.
#include "support/stage1_scene.hpp"

#include <algorithm>
#include <functional>

#include "game/objects/area_a.hpp"
#include "game/objects/area_b.hpp"
#include "game/stages/stage4.hpp"

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// Puts the scene in stage 4 before each test. The tests then call the stage's event methods
// directly or tap real objects, and look at the windows, state words and inventory that result.
class Stage4Scene : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    enter(4);
  }
  game::Stage4* stage() const { return find("/GAME")->get_component<game::Stage4>(); }
  std::string tap_area() const { return std::string(kPanel) + "/Tap_area"; }
  // Reads a conversation to its end, waiting while a staged moment takes its tap area away.
  bool read_through() {
    // At most 400 rounds of 0.25 s, so a conversation that never ends makes the method return
    // false after 100 s of scene time instead of hanging the test. With no conversation running it
    // returns true at once.
    for (int i = 0; i < 400 && talking(); ++i) {
      // A hidden tap area only means waiting another round; a visible one that refuses the tap is
      // a failure.
      if (shown(tap_area()) && !tap(tap_area())) return false;
      advance(0.25f);
    }
    return !talking();
  }
  bool back_shown() const { return shown(std::string(kUpWindow) + "/Back"); }
  std::string closeup() const {
    auto names = children_of(std::string(kUpItem) + "/Show");
    // Empty both when nothing lies under Show and when the close-up window itself is hidden, so
    // callers can compare with "" for no close-up.
    return names.empty() || !shown(kUpItem) ? std::string() : names.back();
  }
  // Opens the up window "w_" + name of the area on display.
  void open(const std::string& name) {
    uw()->push(name, "w_");
    settle();
  }
  // Records the conversations asked for from here on instead of playing them.
  FakeSerifController* record_conversations() {
    // The fake goes onto the same object as the real controller. The cast is unchecked, so the
    // type registered under this name must be FakeSerifController.
    auto* fake = static_cast<FakeSerifController*>(
        engine::Registry::instance().add_to(find("/Controller/SerifController"), "FakeSerifController"));
    frames(1);
    return fake;
  }
  engine::Object* icon(const std::string& item) const {
    // Searches box0 to box9 and returns the first match, or nullptr when no box holds the item.
    for (int i = 0; i < 10; ++i)
      if (engine::Object* o = find("/Canvas/UI/Itembox/box" + std::to_string(i) + "/" + item)) return o;
    return nullptr;
  }
  void hold(const std::string& item) {
    items()->ItemGet(item, {}, false);
    frames(1);
  }
};

TEST_F(Stage4Scene, TheCoinComesWithoutTheItemWindowTheOtherGiftsWithIt) {
  struct Case {
    const char* event;
    const char* item;
    // One flag drives four expectations: the close-up's name, the running conversation, the number
    // of "get" sounds and whether there is a window to close.
    bool with_window;  // close-up, pick-up conversation and sound
  };
  const Case cases[] = {
      {"GetCoin", "item_coin", false},
      {"GetVefetable", "item_vefetable", true},
      {"GetWood", "item_wood", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine::call(stage(), c.event)) << c.event;
    // Taken before the next frame runs, so the list holds what the event itself queued.
    const Names sounds = queued_se();
    frames(1);
    EXPECT_EQ(qm()->GetObjectData(c.item), "AVAILABLE") << c.event;
    const Names held_now = held();
    EXPECT_NE(std::find(held_now.begin(), held_now.end(), c.item), held_now.end()) << c.event;
    EXPECT_EQ(closeup(), c.with_window ? c.item : "") << c.event;
    EXPECT_EQ(talking(), c.with_window) << c.event << ": the pick-up conversation";
    // An exact count, so a sound played twice fails just as a missing one does; the coin must give
    // 0.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "get"), c.with_window ? 1 : 0) << c.event;
    // For the coin nothing is talking, so this returns true without a tap.
    ASSERT_TRUE(read_through());
    // The coin has no close-up to close. For the others it has to go before the next case looks at
    // closeup().
    if (c.with_window) ASSERT_TRUE(tap(std::string(kUpItem) + "/Close"));
    settle();
  }
}

TEST_F(Stage4Scene, BackIsHiddenDuringEachTimedSequenceAndShownAfterIt) {
  struct Case {
    const char* what;
    std::function<void()> start;
    // Seconds of scene time. The loop waits half a second longer, so a 2 s sequence is looked at
    // after 2.5 s.
    float lasts;
    const char* window_after;  // what is left open ("" for none: a window is opened to look)
  };
  // Looked up under Hiddens, where the window waits before it is opened. The first case keeps
  // using this pointer after the window has been opened.
  auto* toolbox = find("/Canvas/UpRoot/UpWindow/Hiddens/WinA/w_a_toolbox")->get_component<game::w_a_toolbox>();
  ASSERT_NE(toolbox, nullptr);
  // The order matters: "walking out" opens no window of its own and goes on from the w_b_papa_01
  // window and the courier that "walking in" leaves behind.
  const Case cases[] = {
      {"the toolbox lock opening",
       [&] {
         go(0, 0);
         open("a_toolbox");
         open("a_lock");
         stage()->ClearToolboxLock(toolbox);
       },
       1.f, "w_a_toolbox"},
      {"the bridge being nailed",
       [&] {
         go(2, 1);
         open("d_bridge");
         stage()->PapaEvent05();
       },
       2.f, ""},
      {"the courier walking in",
       [&] {
         go(1, 0);
         open("b_papa_01");
         // The test fills in the courier itself. The window has to be open first, because the path
         // leads through Show.
         stage()->courier = find("/Canvas/UpRoot/UpWindow/Show/w_b_papa_01/courier_walk/courier");
         stage()->PapaEvent02();
       },
       2.f, "w_b_papa_01"},
      {"the courier walking out", [&] { stage()->PapaEvent03(); }, 2.f, "w_b_papa_01"},
  };
  for (const Case& c : cases) {
    c.start();
    frames(1);
    EXPECT_FALSE(back_shown()) << c.what << ": Back is hidden while it runs";
    advance(c.lasts + 0.5f);
    // A sequence may end in a conversation, which has to be read out before the windows are
    // compared.
    ASSERT_TRUE(read_through()) << c.what;
    EXPECT_EQ(shown_window(), c.window_after) << c.what;
    // The bridge sequence leaves no window open, so one is opened again to prove that hiding Back
    // did not outlast the sequence.
    if (std::string(c.window_after).empty()) open("d_bridge");
    EXPECT_TRUE(back_shown()) << c.what << ": Back is there for the next window";
  }
  EXPECT_EQ(stage()->papaEvent, 1) << "the courier has left";
  EXPECT_FALSE(shown("/Canvas/UpRoot/UpWindow/Show/w_b_papa_01/courier_walk"));
}

TEST_F(Stage4Scene, FatherAndTheCourierChangeTheLivingRoomAndTheGardenOnce) {
  FakeSerifController* serif = record_conversations();
  // papaEvent before and after the screen is shown, with the objects to be switched on or off and
  // the conversations asked for. A step that happens once appears as two rows: 1 becomes 2 with
  // st04_move_house, then 2 stays 2 in silence.
  struct Case {
    int before;
    const char* area;
    int after;
    Names shown_objects, hidden_objects, conversations;
  };
  const Case cases[] = {
      {0, "A", 0, {}, {"a_package"}, {}},
      {1, "A", 2, {"a_package"}, {}, {"st04_move_house"}},
      {2, "A", 2, {"a_package"}, {}, {}},
      {2, "B", 2, {"b_papa_01", "b_wood_01"}, {"b_papa_02", "b_wood_02"}, {}},
      {3, "B", 4, {"b_papa_02", "b_wood_02"}, {"b_papa_01", "b_wood_01"}, {}},
      {4, "B", 4, {"b_papa_02"}, {"b_papa_01"}, {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.area) + " shown at papaEvent " + std::to_string(c.before);
    serif->events.clear();
    // Set by hand for each row, so a row does not depend on the count the row before it left.
    stage()->papaEvent = c.before;
    // Calls the hook directly, without moving the player to that screen.
    area(c.area)->OnShowScreen();
    frames(1);
    EXPECT_EQ(stage()->papaEvent, c.after) << what;
    // The screens of other sections wait aside (inactive), so each object's own switch is read.
    engine::Object* screen = &area(c.area)->obj();
    for (auto& n : c.shown_objects) EXPECT_TRUE(screen->find_child(n)->active_self()) << what << ": " << n;
    for (auto& n : c.hidden_objects) EXPECT_FALSE(screen->find_child(n)->active_self()) << what << ": " << n;
    EXPECT_EQ(serif->events, c.conversations) << what;
  }
}

TEST_F(Stage4Scene, FatherStartsTheCourierAgainUntilTheCourierHasLeft) {
  FakeSerifController* serif = record_conversations();
  auto* papa = area("B")->obj().find_child("b_papa_01")->get_component<game::b_papa_01>();
  ASSERT_NE(papa, nullptr);
  EXPECT_TRUE(papa->CheckExec());
  EXPECT_EQ(qm()->GetObjectData("st04_papa_event"), "CHECK");
  // The state word is already CHECK here, but papaEvent has not been moved on, so the first
  // conversation is asked for again. It is papaEvent and not the word that decides.
  EXPECT_TRUE(papa->CheckExec()) << "the first conversation was cut short";
  // The value the courier's walk out leaves, which turns the next tap to the second conversation.
  stage()->papaEvent = 1;
  EXPECT_TRUE(papa->CheckExec());
  EXPECT_EQ(serif->events, (Names{"st04_papa_event_01", "st04_papa_event_01", "st04_papa_event_02"}));
}

TEST_F(Stage4Scene, TheToolboxLockWaitsForFatherThenOpensOnlyOnItsCode) {
  FakeSerifController* serif = record_conversations();
  go(0, 0);
  open("a_toolbox");
  const std::string lock = std::string(kShown) + "w_a_lock/";
  tap_window("w_a_toolbox/toolbox_close");
  EXPECT_EQ(shown_window(), "w_a_toolbox") << "the code is not known before father says it";
  EXPECT_EQ(serif->events, (Names{"st04_toolbox_early"}));

  // Writes the word that father's first conversation sets, so the lock can be tested without
  // playing his scene.
  qm()->UpdObjectData("st04_papa_event", "CHECK");
  tap_window("w_a_toolbox/toolbox_close");
  settle();
  ASSERT_EQ(shown_window(), "w_a_lock");
  // With the lock on top, the toolbox window is back under Hiddens, so it is looked up there and
  // not under Show.
  engine::Object* box_open = find(std::string(kUpWindow) + "/Hiddens/WinA/w_a_toolbox/toolbox_open");
  ASSERT_NE(box_open, nullptr);
  auto* wheels = find(std::string(kShown) + "w_a_lock")->get_component<game::w_a_lock>();
  // 8 2 3 is one short of the code: nothing opens; the last wheel's next turn opens it.
  for (auto [wheel, turns] : {std::pair{"wheel1", 8}, {"wheel2", 2}, {"wheel3", 3}})
    for (int i = 0; i < turns; ++i) ASSERT_TRUE(tap(lock + wheel));
  // Each wheel starts at 0 and a tap moves it up by one, so 8, 2 and 3 taps read 823, with wheel1
  // as the first digit.
  EXPECT_EQ(wheels->CurrentCode(), "823");
  EXPECT_FALSE(wheels->input_lock);
  EXPECT_FALSE(box_open->active_self());
  // The fourth tap on wheel3 makes 824, the code. No confirming tap is needed.
  ASSERT_TRUE(tap(lock + "wheel3"));
  EXPECT_TRUE(wheels->input_lock);
  EXPECT_TRUE(box_open->active_self()) << "the box shows itself open at once";
  EXPECT_FALSE(tap(lock + "wheel1")) << "a solved lock takes no more turns";
  EXPECT_EQ(wheels->CurrentCode(), "824");
  advance(1.5f);
  EXPECT_EQ(shown_window(), "w_a_toolbox");
  // Only the last entry is compared, since the list still holds st04_toolbox_early from the first
  // tap.
  EXPECT_EQ(serif->events.back(), "cmn_open");
}

TEST_F(Stage4Scene, TheAuntTakesOnlyTheVegetablesAndSaysSoAfterwards) {
  FakeSerifController* serif = record_conversations();
  engine::Object* aunt_object = area("E")->obj().find_child("e_aunt");
  ASSERT_NE(aunt_object, nullptr);
  auto* aunt = aunt_object->get_component<game::item_common>();
  ASSERT_NE(aunt, nullptr);
  // The order of these two calls fixes the boxes: vegetables in box 0, tool in box 1, as the last
  // two checks expect.
  hold("item_vefetable");
  hold("item_tool");
  struct Case {
    const char* focused;
    int papa_before;
    const char* says;
    int papa_after;
    const char* vegetables;  // their state word after
  };
  // The rows build on each other: the third uses up the vegetables, so the fourth must find them
  // USED. The tool gets the same answer as empty hands and changes nothing.
  const Case cases[] = {
      {"", 2, "st04_aunt_01", 2, "AVAILABLE"},
      {"item_tool", 2, "st04_aunt_01", 2, "AVAILABLE"},
      {"item_vefetable", 2, "st04_package_02", 3, "USED"},
      {"", 3, "st04_aunt_02", 3, "USED"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string("with ") + (*c.focused ? c.focused : "nothing") + " at papaEvent " +
                             std::to_string(c.papa_before);
    serif->events.clear();
    stage()->papaEvent = c.papa_before;
    // An empty name becomes nullptr, which also clears the focus left by the row before.
    items()->ItemFocusObj = *c.focused ? icon(c.focused) : nullptr;
    EXPECT_TRUE(aunt->CheckExec()) << what;
    EXPECT_EQ(serif->events, (Names{c.says})) << what;
    EXPECT_EQ(stage()->papaEvent, c.papa_after) << what;
    EXPECT_EQ(qm()->GetObjectData("item_vefetable"), c.vegetables) << what;
  }
  // Box 0 stays empty after the vegetables go; the tool does not move up but keeps box 1.
  EXPECT_EQ(held()[0], "") << "the vegetables have left the inventory";
  EXPECT_EQ(held()[1], "item_tool") << "the hammer stays";
}

}  // namespace
}  // namespace stage_testing
