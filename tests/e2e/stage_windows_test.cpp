// The up-window stack and the item close-up on the real stage scene: push, pop, popall,
// refusals, the deferred opening, the window protocol calls, and windows opened over the item
// close-up setting the stack below aside.
#include "support/stage_scene.hpp"

#include "engine/core/log.hpp"

#include <algorithm>

namespace stage_testing {
namespace {

// Opens and closes windows on a running stage and compares the name stack with what is really on
// display. A window rests in the holder of its screen under Hiddens, moves to Show while it is on
// display, and goes back when it is covered or closed. LIFO keeps the prefixed names with the
// newest last, so a covered window stays on the stack without being shown. The tests begin on
// screen A, whose holder is WinA. Probes attached to windows record the order of the protocol
// calls in one journal.
class StageWindows : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    start_stage(9);
    go(0, 0);
  }
  // Joins every child of Show with commas, so a second window left on display would change the
  // text and fail the comparison. Nothing on display gives the empty string.
  std::string show() const {
    auto names = children_of(std::string(kUpWindow) + "/Show");
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
  }
  // The window is looked up in its holder, so the probe has to be attached before the window is
  // pushed. Probes write through a pointer into the fixture's one journal, and the tag tells their
  // entries apart, as in "fan.OnShow".
  HookProbe* probe_on(const std::string& window, const std::string& tag) {
    engine::Object* w = find(std::string(kUpWindow) + "/Hiddens/WinA/" + window);
    auto* p = static_cast<HookProbe*>(engine::Registry::instance().add_to(w, "HookProbe"));
    p->tag = tag;
    p->journal = &journal;
    return p;
  }
  std::vector<std::string> journal;
};

using Stack = std::vector<std::string>;

TEST_F(StageWindows, PushShowsTheWindowAndPopPutsItBack) {
  probe_on("w_a_senpuki", "fan");
  // Name and prefix are passed apart and joined for the stack: "a_senpuki" with "w_" becomes
  // "w_a_senpuki".
  uw()->push("a_senpuki", "w_");
  EXPECT_EQ(show(), "w_a_senpuki");
  EXPECT_TRUE(shown(kUpWindow));
  EXPECT_EQ(uw()->LIFO, Stack{"w_a_senpuki"});
  EXPECT_EQ(journal, (Stack{"fan.getConditions", "fan.execAnimation", "fan.OnShow"}));
  // The window fills the window area.
  EXPECT_EQ(find(std::string(kUpWindow) + "/Show/w_a_senpuki")->world_rect(), find(kUpWindow)->world_rect());

  // Emptied so that only the calls made by pop are compared.
  journal.clear();
  uw()->pop();
  EXPECT_EQ(journal, Stack{"fan.OnHidden"});
  EXPECT_EQ(show(), "");
  EXPECT_FALSE(shown(kUpWindow));
  EXPECT_TRUE(uw()->LIFO.empty());
  // Back in its holder, which stays sorted by name.
  const auto holder = children_of(std::string(kUpWindow) + "/Hiddens/WinA");
  EXPECT_TRUE(std::is_sorted(holder.begin(), holder.end())) << holder.front();
}

TEST_F(StageWindows, TheWindowBelowComesBackWithItsProtocolCalls) {
  probe_on("w_a_senpuki", "fan");
  probe_on("w_a_window", "window");
  uw()->push("a_senpuki", "w_");
  // The second window replaces the first on display, while the stack keeps both.
  uw()->push("a_window", "w_");
  EXPECT_EQ(show(), "w_a_window");
  EXPECT_EQ(uw()->LIFO, (Stack{"w_a_senpuki", "w_a_window"}));
  EXPECT_TRUE(logged("UpwinController/push: （通常）スタック(LIFO)変更後 => [ \"w_a_senpuki\", \"w_a_window\" ]"));
  journal.clear();
  uw()->pop();
  EXPECT_EQ(show(), "w_a_senpuki");
  // The closing window is told first, then the one below gets its full opening sequence again. A
  // window's hooks can therefore run more than once for a single push.
  EXPECT_EQ(journal, (Stack{"window.OnHidden", "fan.getConditions", "fan.execAnimation", "fan.OnShow"}));
  EXPECT_TRUE(shown(kUpWindow));
}

TEST_F(StageWindows, PopallClosesEveryWindow) {
  // Counted before the first push, so equal numbers at the end prove that the covered windows are
  // back in the holder as well as the top one.
  const size_t held = children_of(std::string(kUpWindow) + "/Hiddens/WinA").size();
  uw()->push("a_senpuki", "w_");
  uw()->push("a_window", "w_");
  uw()->push("a_window_input_box", "w_");
  uw()->popall();
  EXPECT_TRUE(uw()->LIFO.empty());
  EXPECT_EQ(show(), "");
  EXPECT_FALSE(shown(kUpWindow));
  EXPECT_EQ(children_of(std::string(kUpWindow) + "/Hiddens/WinA").size(), held);
}

TEST_F(StageWindows, RefusedPushesLeaveTheStackAsItWas) {
  struct Case {
    const char* what;
    std::string name, prefix;
    std::string screen;
    const char* log;
  } cases[] = {
      {"a duplicate", "a_senpuki", "w_", "A", "UpwinController/push: （例外）スタック上に既に値が存在します。（重複）"},
      {"the empty name", "", "", "A", "UpwinController/push: （例外・通常）'objectname'が空文字です。UpWindowの開始。"},
      {"a screen without a holder", "a_window", "w_", "Z", "UpwinController/push: （例外）指定したメンバー変数'WinZ'がクラスに存在しません。"},
  };
  // This window makes the first row a duplicate, and it is what every refusal has to leave on the
  // stack and on display.
  uw()->push("a_senpuki", "w_");
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a message from an earlier row could satisfy the check of this one.
    engine::log::clear_captured();
    // Set in every row, so the Z of the last one, which has no WinZ holder, cannot affect the
    // others.
    uw()->currentScreen = c.screen;
    uw()->push(c.name, c.prefix);
    EXPECT_TRUE(logged(c.log));
    EXPECT_EQ(uw()->LIFO, Stack{"w_a_senpuki"});
    EXPECT_EQ(show(), "w_a_senpuki");
  }
}

TEST_F(StageWindows, AWindowThatDoesNotExistIsTakenOffAgain) {
  uw()->push("a_senpuki", "w_");
  // Unlike the refusals above, this failure is noticed only after the window on display has been
  // put away, so the stack and the display no longer agree afterwards.
  uw()->push("no_such_object", "w_");
  EXPECT_TRUE(logged("UpwinController/push: （例外）WinAにw_no_such_objectが存在しません。スタックから削除して処理を終了します。"));
  // The unknown name is gone again; the window below stays on the stack but went back to its
  // holder on the way, so nothing is on display.
  EXPECT_EQ(uw()->LIFO, Stack{"w_a_senpuki"});
  EXPECT_EQ(show(), "");
  EXPECT_FALSE(shown(kUpWindow));
}

TEST_F(StageWindows, APushBeforeTheAreaStartedWaitsForIt) {
  game::ABCDEFG* a = area("A");
  // Lowered by hand to imitate an area still starting. A push then leaves its opening in
  // onCompleteStart instead of showing the window.
  a->isCompleteStart = false;
  uw()->push("a_senpuki", "w_");
  uw()->push("a_window", "w_");
  EXPECT_EQ(show(), "") << "nothing shows before the area's start-up";
  ASSERT_TRUE(a->onCompleteStart);
  // The area finishing its start-up runs the one (latest) deferred opening.
  a->onCompleteStart();
  a->isCompleteStart = true;
  EXPECT_EQ(show(), "w_a_window");
  // The first push left no trace: its deferred opening was replaced before it could put
  // w_a_senpuki on the stack.
  EXPECT_EQ(uw()->LIFO, Stack{"w_a_window"});
}

TEST_F(StageWindows, TheBackButtonPopsWithTheUpSound) {
  uw()->push("a_senpuki", "w_");
  settle();
  ASSERT_TRUE(tap(std::string(kUpWindow) + "/Back"));
  EXPECT_TRUE(uw()->LIFO.empty());
  EXPECT_EQ(queued_se(), Stack{"up"});
}

TEST_F(StageWindows, AWindowOverTheItemCloseUpSetsTheStackAside) {
  go(2, 0);  // the player is on C
  // No screen is named here, so the window comes from the holder of the current screen, WinC.
  uw()->push("c_cat", "w_");
  ui()->open(std::string("item_pod"));
  engine::Object* up_window = find(kUpWindow);
  engine::Object* up_item = find(kUpItem);
  // Among siblings the higher index is drawn in front, so the order of these two objects decides
  // which one covers the other.
  ASSERT_GT(up_item->sibling_index(), up_window->sibling_index()) << "the close-up starts in front";

  // The last argument names the screen to take the window from. The stack {w_c_cat} moves to
  // TEMPORARY_LIFO, LIFO starts again with the new window alone, and currentScreen stays A until
  // the pop.
  uw()->push("a_senpuki", "w_", true, "", std::string("A"));
  EXPECT_EQ(show(), "w_a_senpuki") << "taken from WinA although the player is on C";
  EXPECT_EQ(uw()->TEMPORARY_LIFO, Stack{"w_c_cat"});
  EXPECT_EQ(uw()->LIFO, Stack{"w_a_senpuki"});
  EXPECT_EQ(uw()->currentScreen, "A");
  EXPECT_GT(up_window->sibling_index(), up_item->sibling_index());
  // The window set aside went back to the holder of its own screen, not to that of the new one.
  EXPECT_NE(find(std::string(kUpWindow) + "/Hiddens/WinC/w_c_cat"), nullptr);

  // Popping the only window of the new stack brings everything back: the screen, the old stack
  // with its window on display, and the close-up in front. Both temporary members end up empty,
  // ready for the next time.
  uw()->pop();
  EXPECT_EQ(uw()->currentScreen, "C");
  EXPECT_EQ(uw()->LIFO, Stack{"w_c_cat"});
  EXPECT_TRUE(uw()->TEMPORARY_LIFO.empty());
  EXPECT_FALSE(uw()->TEMPORARY_SCREEN.has_value());
  EXPECT_EQ(show(), "w_c_cat");
  EXPECT_TRUE(shown(kUpWindow));
  EXPECT_GT(up_item->sibling_index(), up_window->sibling_index()) << "the close-up is in front again";
}

TEST_F(StageWindows, TheItemCloseUpShowsOneItemAtATime) {
  const std::string hiddens = std::string(kUpItem) + "/Hiddens";
  // The grouping containers were dissolved at set-up.
  for (auto* n : {"item_cable", "a_kamihikoki", "item_chopsticks", "item_pod"}) EXPECT_NE(find(hiddens + "/" + n), nullptr) << n;
  EXPECT_EQ(find(std::string(kUpItem) + "/Items1"), nullptr);

  ui()->open(std::string("item_pod"));
  EXPECT_TRUE(shown(kUpItem));
  EXPECT_EQ(children_of(std::string(kUpItem) + "/Show"), Stack{"item_pod"});
  // Emptied so that the message below can only come from opening the same item twice.
  engine::log::clear_captured();
  ui()->open(std::string("item_pod"));
  EXPECT_TRUE(logged("UpitemController/open: （例外）このアイテム名はすでにopenしています。"));
  // Opened without closing the pod first: the swap itself has to send the pod back to Hiddens.
  ui()->open(std::string("item_cable"));
  EXPECT_EQ(children_of(std::string(kUpItem) + "/Show"), Stack{"item_cable"});
  EXPECT_NE(find(hiddens + "/item_pod"), nullptr) << "the item shown before went back";
  settle();
  ASSERT_TRUE(tap(std::string(kUpItem) + "/Close"));
  EXPECT_FALSE(shown(kUpItem));
  EXPECT_EQ(ui()->currentObjectName, "");
  EXPECT_EQ(queued_se(), Stack{"up"});
  ui()->open(std::nullopt);
  EXPECT_TRUE(logged("UpitemController/open: （例外）オブジェクト名がNULLです。"));
}

}  // namespace
}  // namespace stage_testing
