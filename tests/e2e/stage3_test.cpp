// Stage 3 on the real scene: the caretaker's watchword on the soft keyboard, the curve mirror's
// butterflies (looked at long enough, and left early), the cups at the bottle, and the ants'
// close-up with the magnifier.
#include "support/stage1_scene.hpp"

#include "game/objects/area_d.hpp"
#include "game/objects/gimmicks.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stages/stage3.hpp"
#include "game/util/input_dialogs.hpp"
#include "game/util/layout.hpp"

namespace stage_testing {
namespace {

// Plays stage 3 by taps and, where a tap is not enough, by driving the keyboard, the cups and the
// touch input directly. Results are read from the stored states, the stage's own flags and the
// visible nodes. Much depends on time: the mirror test moves the clock on in measured steps, and
// the magnifier test advances single frames so that the start of a touch and its first move stay
// apart. The touch source is shared by the whole program, so TearDown takes it away again.
class Stage3Play : public Stage1Scene {
 protected:
  static constexpr const char* kC = "/Canvas/Screen/Viewport/Content/C/";
  static constexpr const char* kB = "/Canvas/Screen/Viewport/Content/B/";
  static constexpr const char* kD = "/Canvas/Screen/Viewport/Content/D/";
  static constexpr const char* kKeyboard = "/Canvas/SoftKeyboard";

  void SetUp() override {
    Stage1Scene::SetUp();
    enter(3);
  }
  void TearDown() override {
    // The magnifier test installs a lambda that refers to its local variables. It must be gone
    // before anything reads the touch again, and reset() drops the touch state along with it.
    game::CrossTouch::source = nullptr;
    game::CrossTouch::reset();
    Stage1Scene::TearDown();
  }
  game::Stage3* stage() const { return find("/GAME")->get_component<game::Stage3>(); }
  game::SoftKeyboard* keyboard() const { return find(kKeyboard)->get_component<game::SoftKeyboard>(); }
  bool back_shown() const { return uw()->Back && uw()->Back->active_self(); }
  // A missing object and an object without a Text both give an empty string, so an empty result
  // does not prove that the text is there.
  std::string text_of(const std::string& path) const {
    engine::Object* o = find(path);
    auto* t = o ? o->get_component<engine::Text>() : nullptr;
    return t ? t->text : std::string();
  }
  std::string line() const { return text_of(std::string(kPanel) + "/Panel/Text"); }
  // Taps the caretaker and reads his question, which ends in the keyboard.
  void ask_the_caretaker() {
    ASSERT_TRUE(tap(std::string(kC) + "c_gatekeeper"));
    settle();
    ASSERT_TRUE(read_to_end());
  }
  // Enters the word through the keyboard's own handlers and gives the reply two frames to appear.
  // The keyboard has to be open.
  void answer(const std::string& word) {
    keyboard()->on_text_input(word);
    keyboard()->OnInputEnter();
    frames(2);
  }
};

// ---------------------------------------------------------------- the watchword
TEST_F(Stage3Play, OnlyTheWatchwordItselfIsTakenAndAWrongOneStoresNothing) {
  struct Case {
    const char* typed;
    bool right;
  };
  // The wrong words include the beginning of the right one, the right one with a character too
  // many, and its characters in another order, so neither a prefix nor a loose match passes. The
  // right word has to come last, because the question is not asked again after it.
  const Case cases[] = {{"なつ", false}, {"あさ", false}, {"あさひあ", false}, {"ひさあ", false}, {"あさひ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ask_the_caretaker();
    ASSERT_TRUE(shown(kKeyboard)) << "the question can be asked again after every wrong word";
    EXPECT_EQ(text_of(std::string(kKeyboard) + "/Panel/Question"), "合言葉は？");
    answer(c.typed);
    EXPECT_FALSE(shown(kKeyboard));
    ASSERT_TRUE(talking());
    EXPECT_NE(line().find(c.right ? "正かい" : "ちがう"), std::string::npos) << line();
    EXPECT_EQ(qm()->GetObjectData("st03_check_word"), c.right ? "CHECK" : "");
    ASSERT_TRUE(read_to_end());
    // Leaves the window, so that the next round starts from the screen again.
    ASSERT_TRUE(tap(std::string(kUpWindow) + "/Back"));
    settle();
  }
  // Once told, the caretaker repeats his request instead of asking again.
  ask_the_caretaker();
  EXPECT_FALSE(shown(kKeyboard));
}

TEST_F(Stage3Play, ClosingTheKeyboardAnswersNothing) {
  ask_the_caretaker();
  ASSERT_TRUE(shown(kKeyboard));
  // Types the right word on purpose: if closing the keyboard handed the text in, the state would
  // be stored.
  keyboard()->on_text_input("あさひ");
  keyboard()->CancelKeyboard();
  frames(2);
  EXPECT_FALSE(shown(kKeyboard));
  EXPECT_FALSE(talking());
  EXPECT_EQ(qm()->GetObjectData("st03_check_word"), "");
}

// ---------------------------------------------------------------- the mirror's butterflies
TEST_F(Stage3Play, TheMirrorLetsTheButterfliesGoOnlyToAPlayerWhoKeepsLooking) {
  ASSERT_TRUE(tap(std::string(kC) + "c_mirror"));
  advance(2.f);
  ASSERT_TRUE(tap(std::string(kUpWindow) + "/Back"));
  // Five seconds have passed since the mirror was opened, more than the 3.2 that are enough below.
  // A countdown still running after the window closed would have stored the state by now.
  advance(3.f);
  EXPECT_EQ(qm()->GetObjectData("st03_move_butterfly"), "") << "left before the time was up";
  EXPECT_FALSE(talking());

  ASSERT_TRUE(tap(std::string(kC) + "c_mirror"));
  // The second look counts from zero; the two seconds of the first are not needed for it.
  advance(3.2f);
  EXPECT_EQ(qm()->GetObjectData("st03_move_butterfly"), "CHECK");
  EXPECT_FALSE(back_shown()) << "nobody leaves while the butterflies rise";
  EXPECT_TRUE(shown(std::string(kShown) + "w_c_mirror/butterflies"));
  advance(2.2f);
  EXPECT_FALSE(shown(kUpWindow)) << "the windows close for the butterfly on the steps";
  EXPECT_TRUE(shown(std::string(kC) + "flying_butterfly"));
  EXPECT_TRUE(talking());
  EXPECT_FALSE(shown(std::string(kPanel) + "/Tap_area")) << "the line waits for the butterfly";
  // The line can be tapped on only after the butterfly has gone, so Tap_area returns in the same
  // stretch in which flying_butterfly disappears.
  advance(3.2f);
  EXPECT_FALSE(shown(std::string(kC) + "flying_butterfly"));
  EXPECT_TRUE(shown(std::string(kPanel) + "/Tap_area"));
  EXPECT_TRUE(back_shown()) << "the next window has its way back";
  EXPECT_TRUE(stage()->checkButterfly);
  ASSERT_TRUE(read_to_end());

  // Seen once, the mirror is only a mirror.
  ASSERT_TRUE(tap(std::string(kC) + "c_mirror"));
  // Longer than the first release took, so a second one would show up as a conversation.
  advance(4.f);
  EXPECT_TRUE(shown(std::string(kShown) + "w_c_mirror"));
  EXPECT_FALSE(talking());
}

// ---------------------------------------------------------------- the cups at the bottle
TEST_F(Stage3Play, RaisingACupAndTappingAnotherSwapsExactlyThoseTwo) {
  struct Case {
    std::vector<int> taps;  // cups 0-2
    std::string row;        // values after the taps (start 2 0 1)
    int raised;             // -1: none
    std::vector<std::string> pictures;
  };
  const std::string y = "cup_yellow", r = "cup_red", b = "cup_blue";
  // Value 2 is the yellow cup, 0 the red and 1 the blue. Taps 1, 2, 1 raise cup 1, swap it with
  // cup 2 (201 becomes 210) and raise cup 1 again. Taps 0, 1, 1, 2 swap twice: 201, 021, 012. That
  // last row is the solution and locks the cups, so its case has to stay at the end.
  const Case cases[] = {
      {{0}, "201", 0, {y, r, b}},
      {{0, 0}, "201", -1, {y, r, b}},
      {{0, 1}, "021", -1, {r, y, b}},
      {{2, 0}, "102", -1, {b, r, y}},
      {{1, 2, 1}, "210", 1, {y, b, r}},
      {{0, 1, 1, 2}, "012", -1, {r, b, y}},
  };
  qm()->UpdObjectData("st03_check_word", "CHECK");  // the caretaker has asked for the cups
  ASSERT_TRUE(tap(std::string(kC) + "c_poster"));
  settle();
  ASSERT_TRUE(tap(std::string(kShown) + "w_c_poster/item_cup"));
  ASSERT_TRUE(read_to_end());
  ASSERT_TRUE(tap("/Canvas/UpRoot/UpItem/Close"));
  settle();
  ASSERT_TRUE(tap(std::string(kUpWindow) + "/Back"));
  settle();
  go(2, 1);
  // A conversation on arrival is read if there is one, since it would stand in the way of the
  // bottle.
  if (talking()) {
    ASSERT_TRUE(read_to_end());
  }
  ASSERT_TRUE(tap(std::string(kD) + "d_bottle"));
  settle();
  select("item_cup");
  // With the cup selected this tap uses the item up and puts the three cups in place.
  tap_window("w_d_bottle/dBottleStart");
  ASSERT_TRUE(read_to_end());
  EXPECT_EQ(qm()->GetObjectData("item_cup"), "USED");
  auto* bottle = find(std::string(kShown) + "w_d_bottle")->get_component<game::w_d_bottle>();
  ASSERT_NE(bottle, nullptr);
  auto picture = [&](int i) {
    const std::string src =
        find(std::string(kShown) + "w_d_bottle/cupUsed/input_0" + std::to_string(i + 1) + "/cup")->get_component<engine::Image>()->src;
    // Cuts out the bare file name: the 5 stands for the slash and the four characters of ".svg".
    // For "art/stage3/cup_red.svg" the length is 22 and the last slash is at 10, so 22 - 10 - 5 =
    // 7 characters remain, "cup_red".
    return src.substr(src.rfind('/') + 1, src.size() - src.rfind('/') - 5);
  };
  const std::vector<std::string> start = {y, r, b};
  auto tap_cup = [bottle](int i) { i == 0 ? bottle->Input01() : i == 1 ? bottle->Input02() : bottle->Input03(); };
  for (const Case& c : cases) {
    std::string name;
    for (int t : c.taps) name += std::to_string(t);
    SCOPED_TRACE("taps " + name);
    // Back to the starting row without checking: the values and the pictures as they came.
    bottle->inputState = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
      find(std::string(kShown) + "w_d_bottle/cupUsed/input_0" + std::to_string(i + 1) + "/cup")->get_component<engine::Image>()->src =
          "art/stage3/" + start[size_t(i)] + ".svg";
    for (int t : c.taps) tap_cup(t);
    EXPECT_EQ(bottle->current(), c.row);
    EXPECT_EQ(bottle->raised(), c.raised);
    EXPECT_EQ((std::vector<std::string>{picture(0), picture(1), picture(2)}), c.pictures);
    // A cup left raised would turn the first tap of the next case into a swap.
    if (c.raised >= 0) tap_cup(c.raised);  // lowered again for the next case
  }
  // The last row was the card's: the cups stay, the caretaker can be told.
  EXPECT_TRUE(bottle->input_lock);
  EXPECT_TRUE(stage()->useCup);
  EXPECT_EQ(qm()->GetObjectData("st03_sort_cup"), "CHECK");
  EXPECT_TRUE(shown(std::string(kShown) + "w_d_bottle/cupClear"));
  bottle->Input01();
  EXPECT_EQ(bottle->current(), "012") << "taps after the row is right change nothing";
  EXPECT_EQ(bottle->raised(), -1);
}

// ---------------------------------------------------------------- the ants and the magnifier
TEST_F(Stage3Play, TheMagnifierFollowsADragWithinTheAntsAndHidesForAnotherItem) {
  go(1, 0);
  ASSERT_TRUE(tap(std::string(kB) + "b_ariup"));
  settle();
  EXPECT_TRUE(talking()) << "without the magnifier the ants are too small";
  EXPECT_EQ(shown_window(), "");
  ASSERT_TRUE(read_to_end());

  items()->ItemGet(std::string("item_mushimegane"), {}, false);
  // The cup plays no part with the ants; it is here only to be selected at the end in place of the
  // magnifier.
  items()->ItemGet(std::string("item_cup"), {}, false);
  settle();
  select("item_mushimegane");
  ASSERT_TRUE(tap(std::string(kB) + "b_ariup"));
  settle();
  ASSERT_EQ(shown_window(), "w_b_ariup");
  const std::string glass_path = std::string(kShown) + "w_b_ariup/glass";
  EXPECT_TRUE(shown(glass_path));
  engine::Object* glass = find(glass_path);
  const engine::Rect area = find(std::string(kShown) + "w_b_ariup/ants")->world_rect();
  const engine::Rect g = glass->world_rect();
  // Limits for the glass's centre at which its edge just touches the edge of the ants. If the area
  // began at x 100 and were 400 wide, with a glass 100 wide, they would be 150 and 450.
  const float min_x = area.x + g.w / 2, max_x = area.x + area.w - g.w / 2;
  const float top = area.y + g.h / 2, bottom = area.y + area.h - g.h / 2;

  bool down = false;
  engine::Vec2 at;
  // The lambda reads down and at by reference, so changing the two variables is all it takes to
  // move the finger in the next frame.
  game::CrossTouch::source = [&] {
    game::CrossTouch::Reading rd;
    rd.button_down = down;
    rd.mouse = at;
    return rd;
  };
  auto press = [&](engine::Vec2 p) { down = true, at = p, frames(1); };
  auto lift = [&] { down = false, frames(1); };
  struct Case {
    const char* what;
    engine::Vec2 finger;
    engine::Vec2 glass;
  };
  const engine::Vec2 mid{area.x + area.w / 2, area.y + area.h / 2};
  // The glass may pass the touching limits by 150 to the left, right and bottom, but only by 100
  // at the top. With limits of 150 and 450, a finger far to the right would leave the centre at
  // 600 and one far to the left at 0.
  const Case cases[] = {
      {"inside the ants", {mid.x + 20, mid.y + 10}, {mid.x + 20, mid.y + 10}},
      {"far to the right", {2000, mid.y}, {max_x + 150, mid.y}},
      {"far to the left", {-2000, mid.y}, {min_x - 150, mid.y}},
      {"far upwards", {mid.x, -2000}, {mid.x, top - 100}},
      {"far downwards", {mid.x, 4000}, {mid.x, bottom + 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new touch at the middle, because the frame in which a touch begins only
    // registers it.
    press({mid.x, mid.y});  // the touch begins: nothing moves yet
    at = c.finger;
    frames(1);  // it moves
    EXPECT_NEAR(glass->world_position().x, c.glass.x, 0.5f);
    EXPECT_NEAR(glass->world_position().y, c.glass.y, 0.5f);
    lift();
  }
  // A touch that has not begun does not drag: only the first move after a new touch moves it.
  const engine::Vec2 before = glass->world_position();
  // The finger moves with the button up, so the glass must keep its exact position.
  at = {mid.x - 40, mid.y - 20};
  frames(1);
  EXPECT_EQ(glass->world_position().x, before.x);
  press({mid.x - 40, mid.y - 20});
  EXPECT_EQ(glass->world_position().x, before.x) << "the touch begins where it is";
  at = {mid.x - 60, mid.y};
  frames(1);
  EXPECT_NEAR(glass->world_position().x, mid.x - 60, 0.5f) << "it jumps to the finger on the first move";
  lift();

  // Another item selected hides the glass; with nothing selected it stays as it is.
  select("item_cup");
  // The window notices the changed selection in its next frame.
  frames(1);
  EXPECT_FALSE(shown(glass_path));
}

}  // namespace
}  // namespace stage_testing
