// Stage 1's puzzles on the real scene: the low table (tea and chopsticks), the meal, the small
// fan and its memo, and the big fan that needs its cable.
#include "support/stage1_scene.hpp"

#include "game/objects/area_a.hpp"
#include "game/stages/stage1.hpp"

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// Plays the stage's puzzles by tapping objects on the real scene and checks three things after the
// steps: the item slots from held(), the stored object states from qm(), and which scene nodes are
// shown. SetUp enters stage 1 anew for each test, so no test depends on another. Conversations and
// windows have to be read or settled before the next tap, which is why read_to_end() and settle()
// stand between the steps. States build on each other: the lid, the four pours and the order of
// the pairs together open the meal, and the cable makes the big fan's switch work.
class Stage1Puzzles : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    enter(1);
  }
  // Takes the teapot (its lid off) and the four pairs of chopsticks from the tray.
  void take_the_tray() {
    tap_screen("item_pod");
    ASSERT_TRUE(read_to_end());
    settle();
    // Taking the lid off in the close-up is what sets the stage's openPod; without it the table
    // refuses the tea.
    ASSERT_TRUE(tap(std::string(kItemShown) + "item_pod/closePod/lid"));
    ASSERT_TRUE(tap("/Canvas/UpRoot/UpItem/Close"));
    settle();
    tap_screen("item_chopsticks");
    ASSERT_TRUE(read_to_end());
    EXPECT_EQ(shown_window(), "") << "no close-up of the emptied tray";
    settle();
  }
  // The table window has to be open when this is called, because the lookup goes through kShown
  // and the result of find() is used directly.
  game::w_a_table* table() const { return find(std::string(kShown) + "w_a_table")->get_component<game::w_a_table>(); }
  game::Stage1* stage() const { return find("/GAME")->get_component<game::Stage1>(); }
};

TEST_F(Stage1Puzzles, TheTrayGivesThePotAndFourPairsWithoutCloseUps) {
  take_the_tray();
  // There are ten slots, filled from the left, and an empty one reads as an empty string. Later
  // tests count on this order: the pot sits in slot 0 and pair n in slot n.
  EXPECT_EQ(held(), (Names{"item_pod", "item_chopsticks_01", "item_chopsticks_02", "item_chopsticks_03", "item_chopsticks_04",
                           "", "", "", "", ""}));
  for (const char* pair : {"item_chopsticks_01", "item_chopsticks_02", "item_chopsticks_03", "item_chopsticks_04"})
    EXPECT_EQ(qm()->GetObjectData(pair), "AVAILABLE") << pair;
  // The tray's chopsticks are removed from the scene, not merely hidden, so the lookup itself
  // comes back null.
  EXPECT_EQ(find(std::string(kA) + "item_chopsticks"), nullptr);
  EXPECT_TRUE(stage()->openPod);
}

TEST_F(Stage1Puzzles, TeaNeedsTheLidOffAndTheFourthPourUsesUpThePot) {
  // Picks the pot up by hand instead of through take_the_tray(), since that helper would take the
  // lid off.
  tap_screen("item_pod");
  ASSERT_TRUE(read_to_end());
  ASSERT_TRUE(tap("/Canvas/UpRoot/UpItem/Close"));
  settle();
  tap_screen("a_table");
  select("item_pod");
  tap_window("w_a_table/back");
  EXPECT_TRUE(talking()) << "the lid is still on";
  EXPECT_FALSE(shown(std::string(kShown) + "w_a_table/back/tea"));
  ASSERT_TRUE(read_to_end());

  // Sets the flag directly, in place of a second visit to the close-up.
  stage()->openPod = true;  // the pot is still selected
  // A full cup takes no more: only a pour into an empty cup counts.
  for (const char* place : {"back", "back", "right", "front"}) tap_window(std::string("w_a_table/") + place);
  // Four taps give three pours: back counts once, its repeat adds nothing, then right and front
  // make 3. The left cup is still empty, so the pot must still be in its slot.
  EXPECT_EQ(table()->teaCount, 3);
  EXPECT_EQ(held()[0], "item_pod");
  tap_window("w_a_table/left");
  EXPECT_EQ(table()->teaCount, 4);
  EXPECT_EQ(held()[0], "") << "the fourth pour uses the pot up";
  // A used item leaves the slots, but its object lives on under Hiddenbox.
  EXPECT_NE(find("/Canvas/UI/Hiddenbox/item_pod"), nullptr);
  for (const char* place : {"back", "right", "front", "left"})
    EXPECT_TRUE(shown(std::string(kShown) + "w_a_table/" + place + "/tea")) << place;
}

TEST_F(Stage1Puzzles, WrongChopsticksComeBackUntilTheOrderIsRight) {
  take_the_tray();
  tap_screen("a_table");
  const std::string blue_at_back = std::string(kShown) + "w_a_table/back/chopsticks/chopsticks_01";

  select("item_chopsticks_01");
  tap_window("w_a_table/back");
  EXPECT_TRUE(shown(blue_at_back));
  // One digit for each place, in the order back, right, front, left; the digit is the number of
  // the pair lying there and 0 means empty. Pair 1 at the back alone therefore reads "1000".
  EXPECT_EQ(table()->CurrentOrder(), "1000");
  EXPECT_EQ(held()[1], "");

  // A pair at a place that holds one already stays where it is; the laid one comes back.
  select("item_chopsticks_02");
  tap_window("w_a_table/back");
  EXPECT_FALSE(shown(blue_at_back));
  EXPECT_EQ(table()->CurrentOrder(), "0000");
  // Pair 1 returns to slot 1, the gap it left, while pair 2 never leaves slot 2.
  EXPECT_EQ(held()[1], "item_chopsticks_01");
  EXPECT_EQ(held()[2], "item_chopsticks_02");
  ASSERT_TRUE(read_to_end());
  // The returned pair speaks a line and opens its close-up, so both are dismissed before the table
  // is tapped again.
  ASSERT_TRUE(tap("/Canvas/UpRoot/UpItem/Close"));
  settle();

  // With nothing selected a tap takes a wrongly laid pair back.
  select("item_chopsticks_01");
  tap_window("w_a_table/back");
  // Clears the selection by hand, so that the next tap counts as empty-handed and not as another
  // try to lay a pair.
  items()->ItemFocusObj = nullptr;
  tap_window("w_a_table/back");
  EXPECT_EQ(table()->CurrentOrder(), "0000");
  EXPECT_EQ(ui()->currentObjectName, "item_chopsticks_01") << "a pair taken back opens its close-up";
  ASSERT_TRUE(read_to_end());
  ASSERT_TRUE(tap("/Canvas/UpRoot/UpItem/Close"));
  settle();

  // Laid right, the pairs stay.
  for (auto [pair, place] : {std::pair{"item_chopsticks_04", "back"}, std::pair{"item_chopsticks_03", "right"},
                             std::pair{"item_chopsticks_01", "front"}, std::pair{"item_chopsticks_02", "left"}}) {
    select(pair);
    tap_window(std::string("w_a_table/") + place);
  }
  // Pair 4 at the back, 3 at the right, 1 at the front and 2 at the left, read in the order of the
  // places.
  EXPECT_EQ(table()->CurrentOrder(), "4312");
  tap_window("w_a_table/back");
  EXPECT_EQ(table()->CurrentOrder(), "4312");
  EXPECT_TRUE(talking()) << "a tap with nothing selected says what to do";
  // This test pours no tea, so the right order alone must leave the lunch state empty.
  EXPECT_EQ(qm()->GetObjectData("st01_set_lunch"), "") << "no lunch without the tea";
}

TEST_F(Stage1Puzzles, AllFourPairsLaidWrongSaySo) {
  take_the_tray();
  tap_screen("a_table");
  // With the fourth pair this makes "1234", which differs from the right "4312" at every place.
  for (auto [pair, place] : {std::pair{"item_chopsticks_01", "back"}, std::pair{"item_chopsticks_02", "right"},
                             std::pair{"item_chopsticks_03", "front"}}) {
    select(pair);
    tap_window(std::string("w_a_table/") + place);
    EXPECT_FALSE(talking()) << "not yet: a place is still empty";
  }
  select("item_chopsticks_04");
  tap_window("w_a_table/left");
  ASSERT_TRUE(talking());
  // Searches for a fragment, so the rest of the line may change without breaking the test.
  EXPECT_NE(find(std::string(kPanel) + "/Panel/Text")->get_component<engine::Text>()->text.find("ならべかたが ちがうみたい"),
            std::string::npos);
}

TEST_F(Stage1Puzzles, TheSetTableLeadsToLunchAndLunchClearsTheTable) {
  take_the_tray();
  tap_screen("a_table");
  select("item_pod");
  // One pour for each cup. The tea is done before the chopsticks here, so the last pair laid right
  // is what completes the table.
  for (const char* place : {"back", "right", "front", "left"}) tap_window(std::string("w_a_table/") + place);
  for (auto [pair, place] : {std::pair{"item_chopsticks_04", "back"}, std::pair{"item_chopsticks_03", "right"},
                             std::pair{"item_chopsticks_01", "front"}, std::pair{"item_chopsticks_02", "left"}}) {
    select(pair);
    tap_window(std::string("w_a_table/") + place);
  }
  // The state is stored as soon as the last pair lies right, while the conversation is only looked
  // for 1.2 seconds later.
  EXPECT_EQ(qm()->GetObjectData("st01_set_lunch"), "CHECK");
  EXPECT_TRUE(shown(std::string(kA) + "lunch_chopsticks"));
  EXPECT_FALSE(shown(std::string(kUpWindow) + "/Back")) << "nobody leaves while the lunch comes";
  advance(1.2f);
  EXPECT_TRUE(talking());
  ASSERT_TRUE(read_to_end());
  ASSERT_EQ(shown_window(), "w_a_lunch");
  EXPECT_TRUE(shown(std::string(kUpWindow) + "/Back")) << "the meal keeps its way back";
  // Leaving mid-meal: the set table leads back to it.
  ASSERT_TRUE(tap(std::string(kUpWindow) + "/Back"));
  settle();
  tap_screen("a_table");
  // Once the table is set and the meal not yet eaten, tapping it opens the meal instead of the
  // table window.
  ASSERT_EQ(shown_window(), "w_a_lunch");

  auto* lunch = find(std::string(kShown) + "w_a_lunch")->get_component<game::w_a_lunch>();
  for (int bite = 0; bite < 3; ++bite) {  // a third bite of a finished dish changes nothing
    tap_window("w_a_lunch/RiceBtn");
    tap_window("w_a_lunch/DrinkBtn");
  }
  // Three taps on each button, but both counts stop at 2.
  EXPECT_EQ(lunch->riceBallCount, 2);
  EXPECT_EQ(lunch->teaCount, 2);
  tap_window("w_a_lunch/SomenBtn");
  tap_window("w_a_lunch/SomenBtn");  // ignored while the mouthful is eaten
  advance(2.2f);
  // Two quick taps make one mouthful. The 2.2 seconds cover the time it takes, after which the
  // button counts again.
  EXPECT_EQ(lunch->somenCount, 1);
  tap_window("w_a_lunch/SomenBtn");
  advance(2.2f);
  // The second mouthful does not end the meal at once: 2.2 seconds after the tap the state is
  // still empty, and within one more second it is stored.
  EXPECT_EQ(qm()->GetObjectData("st01_eat_lunch"), "");
  advance(1.f);
  EXPECT_EQ(qm()->GetObjectData("st01_eat_lunch"), "CHECK");
  // Finishing the meal also settles the items: the pot and all four pairs end as USED.
  for (const char* used : {"item_pod", "item_chopsticks_01", "item_chopsticks_02", "item_chopsticks_03", "item_chopsticks_04"})
    EXPECT_EQ(qm()->GetObjectData(used), "USED") << used;
  EXPECT_FALSE(shown(std::string(kA) + "lunch_chopsticks"));
  EXPECT_EQ(shown_window(), "");
  ASSERT_TRUE(read_to_end());
  // The back button is there again for the next window.
  tap_screen("a_calendar");
  ASSERT_TRUE(read_to_end());
  EXPECT_TRUE(shown(std::string(kUpWindow) + "/Back"));
}

TEST_F(Stage1Puzzles, TheMemoCanBeReadOnlyOnceTheSmallFanStops) {
  tap_screen("a_fan");
  tap_window("w_a_fan/st01_fan_hint");
  EXPECT_TRUE(talking()) << "the memo flaps in the wind";
  ASSERT_TRUE(read_to_end());
  EXPECT_EQ(shown_window(), "w_a_fan");

  tap_window("w_a_fan/st01_fan_switch");
  // The switch stores two states, one for the puzzle step and one for the fan itself.
  EXPECT_EQ(qm()->GetObjectData("st01_stop_fan"), "CHECK");
  EXPECT_EQ(qm()->GetObjectData("a_fan"), "CHECK");
  EXPECT_TRUE(shown(std::string(kShown) + "w_a_fan/fan_disabled"));
  // The fan in the room changes its picture together with the one in the window.
  EXPECT_TRUE(shown(std::string(kA) + "a_fan/fan_off"));
  EXPECT_FALSE(shown(std::string(kA) + "a_fan/fan_on"));
  tap_window("w_a_fan/st01_fan_switch");  // the switch stays off
  EXPECT_EQ(qm()->GetObjectData("st01_stop_fan"), "CHECK");
  settle();
  tap_window("w_a_fan/st01_fan_hint");
  settle();
  // The same tap that was refused at the start now opens the memo's own window.
  EXPECT_EQ(shown_window(), "w_a_fan_hint");
}

TEST_F(Stage1Puzzles, TheBigFanNeedsItsCableAndTheBlockerComesDownAfterItsConversation) {
  tap_screen("a_senpuki");
  tap_window("w_a_senpuki/switch");
  EXPECT_TRUE(talking()) << "no cable";
  ASSERT_TRUE(read_to_end());
  EXPECT_EQ(qm()->GetObjectData("a_senpuki"), "");

  // The cable, as it comes out of the wooden box.
  items()->ItemGet(std::string("item_cable"), {}, false);
  tap_window("w_a_senpuki/a_cable");  // nothing selected: the socket stays empty, and says so
  EXPECT_FALSE(shown(std::string(kShown) + "w_a_senpuki/a_cable/obj"));
  EXPECT_TRUE(talking());
  ASSERT_TRUE(read_to_end());
  select("item_cable");
  tap_window("w_a_senpuki/a_cable");
  EXPECT_EQ(qm()->GetObjectData("item_cable"), "USED");
  EXPECT_TRUE(shown(std::string(kShown) + "w_a_senpuki/a_cable/obj"));
  EXPECT_EQ(held()[0], "");

  tap_window("w_a_senpuki/switch");
  EXPECT_EQ(qm()->GetObjectData("a_senpuki"), "ENABLE");
  EXPECT_TRUE(shown("/Canvas/DenyScreen"));
  EXPECT_TRUE(shown(std::string(kShown) + "w_a_senpuki/enable"));
  // The state and the blocker come with the tap itself; the closing windows, the wind and the
  // conversation are checked 0.6 seconds later.
  advance(0.6f);
  EXPECT_EQ(shown_window(), "") << "every window closes";
  EXPECT_FALSE(shown(std::string(kA) + "a_kamihikoki")) << "the breeze blows the paper plane out";
  EXPECT_TRUE(shown(std::string(kA) + "a_senpuki/wind"));
  ASSERT_TRUE(talking());
  EXPECT_TRUE(shown("/Canvas/DenyScreen")) << "the blocker stays up while the fan's conversation runs";
  ASSERT_TRUE(read_to_end());
  EXPECT_FALSE(shown("/Canvas/DenyScreen"));
  // The flag reads 9 between the fan's conversation and the pick-up, and 1 once the plane has been
  // taken and its conversation read.
  EXPECT_EQ(qm()->GetStageClearFlg(1), 9) << "the plane lies in the garden still";

  // The garden: the plane has landed there; picking it up ends the stage.
  tap_screen("st01_next");
  settle();
  EXPECT_EQ(current_screen(), "B");
  EXPECT_EQ(map_label(), "庭先");
  ASSERT_TRUE(tap(std::string(kContent) + "/B/b_kamihikoki"));
  EXPECT_EQ(qm()->GetObjectData("b_kamihikoki"), "CHECK");
  ASSERT_TRUE(read_to_end());
  EXPECT_EQ(qm()->GetStageClearFlg(1), 1);
}

TEST_F(Stage1Puzzles, ThePaperPlaneIsOutOfReachUntilTheFanBlows) {
  tap_screen("a_kamihikoki");
  EXPECT_TRUE(talking());
  ASSERT_TRUE(read_to_end());
  EXPECT_EQ(shown_window(), "");
  EXPECT_TRUE(shown(std::string(kA) + "a_kamihikoki/disable"));
  // Stores the fan's state without playing the fan. The plane therefore still hangs in the room,
  // and the tap shows that it goes by the stored state; after the played fan it would be gone.
  qm()->UpdObjectDataWithoutProgress("a_senpuki", "ENABLE");
  tap_screen("a_kamihikoki");
  EXPECT_EQ(shown_window(), "w_a_kamihikoki");
}

}  // namespace
}  // namespace stage_testing
