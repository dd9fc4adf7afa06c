// The input-box locks: the success timer, preconditions, key sounds, wrapping wheels, the
// variations of the window scripts, the order locks, and the wooden box of stage 1 in its
// shelf. Lock windows other than stage 1's are built here as small fixtures (an object with
// its controls, the window script and the InputBox variant), in the real stage scene.
#include "support/stage1_scene.hpp"

#include "game/objects/input_box.hpp"
#include "game/objects/area_a.hpp"
#include "game/sound/sound_manager.hpp"

#include <algorithm>
#include <cctype>

namespace stage_testing {
namespace {

using Names = std::vector<std::string>;

// Counts the success broadcasts of the lock it sits beside.
class SuccessProbe : public engine::Component {
 public:
  MZ_SCRIPT(SuccessProbe, engine::Component);
  int successes = 0;
  void _Inputbox_success() { ++successes; }
  static void bind(engine::Binder<SuccessProbe>& b) { b.method<&SuccessProbe::_Inputbox_success>("_Inputbox_success"); }
};

std::vector<std::string> digit_pictures() {
  std::vector<std::string> out;
  for (int d = 0; d < 10; ++d) out.push_back("art/stage1/digit_" + std::to_string(d) + ".svg");
  return out;
}

class Stage1Locks : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    static bool registered = false;
    if (!registered) engine::Registry::instance().add<SuccessProbe>();
    registered = true;
    enter(1);
  }

  // Rows for the locks of later stages, which the shipped sheet does not have yet.
  void add_row(const std::string& name, const std::string& section) {
    qm()->dbManager->execute(
        "INSERT INTO ObjectDataSource (name_jp, name, stat, section_data, action_data, trigger_data) VALUES (?, ?, ?, ?, ?, ?)",
        {std::string("test"), name, std::string(), section, std::string("Win"), std::string()});
  }

  struct Lock {
    engine::Object* obj = nullptr;
    game::w_input_box_common* window = nullptr;
    game::InputBox* box = nullptr;
    SuccessProbe* probe = nullptr;
  };
  // A lock window `script` with `wheels` controls and displays, on a fresh object of the canvas.
  Lock make_lock(const std::string& script, int wheels, std::vector<int> answer, const std::string& variant = "InputBox",
                 bool down_arrows = false) {
    Lock l;
    add_row(script.substr(2), std::string(1, char(std::toupper(script[2]))));
    l.obj = find("/Canvas")->add_child(script);
    for (int k = 1; k <= wheels; ++k) {
      engine::Object* d = l.obj->add_child("input_disp" + std::to_string(k));
      d->add_component<engine::Image>()->src = "art/stage1/digit_0.svg";
      engine::Object* c = l.obj->add_child("input" + std::to_string(k));
      c->rect().pos = {float(100 * k), 400};
      c->add_component<engine::Image>();
      c->add_component<engine::Button>();
      if (down_arrows) {
        engine::Object* d2 = l.obj->add_child("input_down" + std::to_string(k));
        d2->rect().pos = {float(100 * k), 500};
        d2->add_component<engine::Image>();
        d2->add_component<engine::Button>();
      }
    }
    l.probe = static_cast<SuccessProbe*>(engine::Registry::instance().add_to(l.obj, "SuccessProbe"));
    l.window = static_cast<game::w_input_box_common*>(engine::Registry::instance().add_to(l.obj, script));
    l.window->answer = std::move(answer);
    l.window->AddressSprites = digit_pictures();
    // The box sets itself up as it is added and asks the window script for the answer.
    l.box = static_cast<game::InputBox*>(engine::Registry::instance().add_to(l.obj, variant));
    frames(1);  // the window script states its preconditions when it starts
    return l;
  }
  void press(const Lock& l, int control, int times = 1) {
    auto* b = l.obj->find_child("input" + std::to_string(control))->get_component<engine::Button>();
    for (int i = 0; i < times; ++i) b->click();
  }
  // Turns a ten-symbol lock of four wheels, all at 0, to the code.
  void dial(const Lock& l, const std::vector<int>& code) {
    for (size_t i = 0; i < code.size(); ++i) press(l, int(i) + 1, code[i]);
  }
};

TEST_F(Stage1Locks, ALastPressThatLeavesTheSettingRightRestartsTheTimerAndTheLockOpensOnce) {
  Lock l = make_lock("w_a_tunacan_inputbox", 4, {0, 8, 2, 4});
  dial(l, {0, 8, 2, 4});
  EXPECT_TRUE(l.box->isadtime);
  advance(0.2f);
  press(l, 1, 10);  // a full turn: the setting is right again, 0.3 s count from here
  advance(0.25f);
  EXPECT_EQ(l.probe->successes, 0);
  EXPECT_NE(qm()->GetObjectData("a_tunacan_inputbox"), "OPEN");
  advance(0.1f);
  EXPECT_EQ(l.probe->successes, 1);
  // The latch clicks and the code stays on show, the wheels still, before the lock opens.
  EXPECT_NE(qm()->GetObjectData("a_tunacan_inputbox"), "OPEN");
  press(l, 1);
  EXPECT_EQ(l.box->Locknums[0], 0) << "the wheels do not turn during the pause";
  advance(0.45f);
  EXPECT_EQ(qm()->GetObjectData("a_tunacan_inputbox"), "OPEN");
  advance(1.f);
  EXPECT_EQ(l.probe->successes, 1);
}

TEST_F(Stage1Locks, TheWheelsTurnDownAsWellAsUp) {
  Lock l = make_lock("w_a_tunacan_inputbox", 4, {9, 0, 0, 1}, "InputBox", true);
  auto down = [&](int k) { l.obj->find_child("input_down" + std::to_string(k))->get_component<engine::Button>()->click(); };
  down(1);  // 0 wraps back to 9 at once
  EXPECT_EQ(l.box->Locknums[0], 9);
  EXPECT_EQ(l.obj->find_child("input_disp1")->get_component<engine::Image>()->src, "art/stage1/digit_9.svg");
  press(l, 4, 2);
  down(4);
  EXPECT_EQ(l.box->Locknums[3], 1);
  EXPECT_TRUE(l.box->isadtime) << "9001 by one press down, two up and one down";
}

TEST_F(Stage1Locks, AnUnmetPreconditionKeepsTheLockShutUntilTheNextPressAfterItHolds) {
  Lock l = make_lock("w_a_hasamicase_inputbox", 4, {3, 1, 4, 1});
  dial(l, {3, 1, 4, 1});
  advance(0.5f);
  EXPECT_EQ(l.probe->successes, 0);
  EXPECT_TRUE(logged("クリア条件を満たしていません === a_senpuki === "));

  qm()->UpdObjectData("a_senpuki", "ENABLE");
  advance(0.5f);
  EXPECT_EQ(l.probe->successes, 0) << "the base lock has no check button: a press is needed";
  press(l, 2, 10);
  advance(0.35f);
  EXPECT_EQ(l.probe->successes, 1);
  advance(0.45f);
  EXPECT_EQ(qm()->GetObjectData("a_hasamicase_inputbox"), "OPEN");
}

TEST_F(Stage1Locks, TenSymbolsMakeEachWheelCountToNineAndWrap) {
  Lock l = make_lock("w_a_tunacan_inputbox", 4, {1, 1, 1, 1});
  auto* display = l.obj->find_child("input_disp1")->get_component<engine::Image>();
  press(l, 1, 9);
  EXPECT_EQ(l.box->Locknums[0], 9);
  EXPECT_EQ(display->src, "art/stage1/digit_9.svg");
  press(l, 1);
  EXPECT_EQ(l.box->Locknums[0], 0);
  EXPECT_EQ(display->src, "art/stage1/digit_0.svg");
}

TEST_F(Stage1Locks, EachWindowPlaysItsKeySound) {
  const struct {
    const char* script;
    const char* sound;
  } cases[] = {{"w_c_mushikago_inputbox", "pura_btn"}, {"w_a_tunacan_inputbox", "hako_open2"}, {"w_a_kibako_inputbox", "hako_open2"}};
  for (auto& c : cases) {
    Lock l = make_lock(c.script, 4, {1, 2, 3, 4});
    game::SoundManager::Instance()->seRequestQueue.clear();
    press(l, 1);
    EXPECT_EQ(queued_se(), Names{c.sound}) << c.script;
    l.obj->destroy();
    frames(1);
  }
}

TEST_F(Stage1Locks, TheTvLockStaysOpenAndTakesTheLeaflet) {
  add_row("item_tirashi", "A");
  engine::Object* leaflet = find("/Canvas/UI/Hiddenbox")->add_child("item_tirashi");
  leaflet->add_component<engine::Image>();
  items()->ItemGet(std::string("item_tirashi"), {}, false);
  qm()->UpdObjectData("item_tirashi", "AVAILABLE");
  uw()->push("a_senpuki", "w_");  // a window on the stack that the lock must not close
  settle();
  Lock l = make_lock("w_a_tv_inputbox", 4, {2, 0, 2, 4});
  engine::Object* on = l.obj->add_child("on");
  on->set_active(false);
  dial(l, {2, 0, 2, 4});
  advance(0.35f);
  EXPECT_EQ(qm()->GetObjectData("a_tv_inputbox"), "OPEN");
  EXPECT_TRUE(on->active_self());
  EXPECT_EQ(qm()->GetObjectData("item_tirashi"), "USED");
  EXPECT_EQ(held()[0], "") << "the leaflet leaves the inventory";
  EXPECT_EQ(shown_window(), "w_a_senpuki");
}

TEST_F(Stage1Locks, AnOrderLockPressOutOfTurnStartsANewAttemptAsItsFirstPress) {
  // Control 1 first, control 3 second, control 2 third; control 1 never twice; control 2's
  // second press fourth.
  Lock l = make_lock("w_b_monooki2_inputbox", 3, {1, 3, 2, 0, 4}, "InputBoxMonooki2");
  auto* order = static_cast<game::InputBoxOrder*>(l.box);
  press(l, 1);
  EXPECT_EQ(l.box->Locknums[0], 1);
  press(l, 2);  // expected third, pressed second
  EXPECT_EQ(l.box->Locknums[0], 0);
  EXPECT_EQ(l.box->Locknums[1], 1);
  EXPECT_EQ(order->ClickCount, 2);
  // The right attempt from the start: 1, 3, 2, then 2 again.
  press(l, 1);  // expected 1, is 2: restarts as press 1
  press(l, 3);
  press(l, 2);
  press(l, 2);
  EXPECT_EQ((std::vector<int>{l.box->Locknums.begin(), l.box->Locknums.begin() + 5}), (std::vector<int>{1, 3, 2, 0, 4}));
  EXPECT_FALSE(l.box->isadtime) << "the hanging bell is not set yet";
  add_row("item_hurin", "B");
  qm()->UpdObjectData("item_hurin", "USED");
  press(l, 1);  // out of turn: a new attempt
  press(l, 3);
  press(l, 2);
  press(l, 2);
  EXPECT_TRUE(l.box->isadtime);
}

TEST_F(Stage1Locks, TheWoodenBoxOpensOnlyAfterLunchOnItsShelfAndItsTriggerThenOnlyWiggles) {
  tap_screen("a_tana");
  ASSERT_EQ(shown_window(), "w_a_tana");
  EXPECT_FALSE(shown(std::string(kShown) + "w_a_tana/item_cable")) << "the cable waits inside the closed box";
  engine::Object* lock = nullptr;
  auto dial_0824 = [&] {
    for (auto [control, times] : {std::pair{2, 8}, std::pair{3, 2}, std::pair{4, 4}})
      for (int i = 0; i < times; ++i) lock->find_child("input" + std::to_string(control))->get_component<engine::Button>()->click();
  };

  // Before lunch, whose talk gives the clue, the box says so and its right code does nothing.
  tap_window("w_a_tana/a_kibako_inputbox");
  EXPECT_TRUE(talking()) << "a line that the code is not known yet";
  ASSERT_TRUE(read_to_end());
  settle();
  ASSERT_EQ(shown_window(), "w_a_kibako_inputbox");
  lock = find(std::string(kShown) + "w_a_kibako_inputbox");
  dial_0824();
  advance(1.f);
  EXPECT_EQ(qm()->GetObjectData("a_kibako_inputbox"), "") << "the box cannot open before lunch";
  ASSERT_TRUE(tap("/Canvas/UpRoot/UpWindow/Back"));
  settle();

  qm()->UpdObjectData("st01_eat_lunch", "CHECK");
  tap_window("w_a_tana/a_kibako_inputbox");
  EXPECT_FALSE(talking()) << "after lunch the box opens its lock at once";
  settle();
  ASSERT_EQ(shown_window(), "w_a_kibako_inputbox");
  lock = find(std::string(kShown) + "w_a_kibako_inputbox");
  for (int k = 2; k <= 4; ++k)  // the wheels were left at 0824: turn them back to 0 first
    for (int i = 0; i < 10 - std::vector<int>{0, 0, 8, 2, 4}[size_t(k)]; ++i)
      lock->find_child("input" + std::to_string(k))->get_component<engine::Button>()->click();
  advance(0.5f);
  dial_0824();
  advance(0.35f);
  EXPECT_NE(qm()->GetObjectData("a_kibako_inputbox"), "OPEN") << "the code stays on show a moment";
  EXPECT_EQ(shown_window(), "w_a_kibako_inputbox");
  advance(0.45f);
  EXPECT_EQ(qm()->GetObjectData("a_kibako_inputbox"), "OPEN");
  EXPECT_EQ(shown_window(), "w_a_tana") << "the lock closes and the shelf is shown again";
  EXPECT_TRUE(shown(std::string(kShown) + "w_a_tana/kibako_opened"));
  EXPECT_TRUE(shown(std::string(kShown) + "w_a_tana/item_cable"));

  settle();
  const auto before = uw()->LIFO;
  // The opened box lies over the trigger; a tap that reaches the trigger all the same:
  engine::Object* trigger = find(std::string(kShown) + "w_a_tana/a_kibako_inputbox");
  area("A")->actionTask(trigger);
  frames(3);
  EXPECT_EQ(uw()->LIFO, before) << "an open lock's trigger opens nothing";
  EXPECT_FALSE(talking());
  EXPECT_NE(trigger->rect().rotation, 0.f) << "but the tap is answered with a wiggle";
}

}  // namespace
}  // namespace stage_testing
