// Screen navigation on the real stage scene: the move buttons of every screen, the section
// routes with their special cases, the "next" buttons, and what a page change leaves behind.
#include "support/stage_scene.hpp"

#include "engine/ui/input.hpp"
#include "engine/ui/page_snap.hpp"
#include "engine/ui/scroll.hpp"

#include <algorithm>

namespace stage_testing {
namespace {

constexpr const char* kLeft = "/Canvas/UI/MoveArea/LeftBtn";
constexpr const char* kRight = "/Canvas/UI/MoveArea/RightBtn";
constexpr const char* kBottom = "/Canvas/UI/MoveArea/BottomBtn";

struct Place {
  const char* screen;
  int section, row;
  bool left, right, bottom;  // the area's button pattern
  const char* location;
};
const Place kPlaces[] = {
    {"A", 0, 0, false, false, false, "居間"}, {"B", 1, 0, false, false, true, "庭先"},
    {"C", 2, 0, true, true, false, "階段"},   {"D", 2, 1, false, true, false, "空地"},
    {"E", 3, 0, true, false, false, "商店"},  {"F", 4, 0, false, false, true, "抜け道"},
    {"G", 5, 0, false, false, true, "神社"},  {"H", 6, 0, false, false, true, "トンネル"},
};

class StageRoutes : public StageScene {
 protected:
  void SetUp() override {
    StageScene::SetUp();
    start_stage(9);  // a stage without per-stage objects on the screens
  }
  // The place on display must be `p`, with everything a page change sets up.
  void expect_at(const Place& p, const std::string& why) {
    SCOPED_TRACE(why);
    EXPECT_EQ(current_screen(), p.screen);
    EXPECT_EQ(sc()->currentSection, p.section);
    EXPECT_EQ(sc()->now_screen, p.row);
    EXPECT_EQ(uw()->currentScreen, p.screen);
    EXPECT_EQ(map_label(), p.location);
    EXPECT_EQ(shown(kLeft), p.left);
    EXPECT_EQ(shown(kRight), p.right);
    EXPECT_EQ(shown(kBottom), p.bottom);
    // The page on display is the screen's object, right under the viewport.
    engine::Object* page = find(std::string(kContent) + "/" + p.screen);
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(page->world_rect().x, 0.f, 1.f);
  }
  const Place& place(const std::string& s) {
    return *std::find_if(std::begin(kPlaces), std::end(kPlaces), [&](const Place& p) { return s == p.screen; });
  }
};

TEST_F(StageRoutes, EveryScreenShowsItsOwnButtonPattern) {
  for (const Place& p : kPlaces) {
    go(p.section, p.row);
    expect_at(p, std::string("switched to ") + p.screen);
  }
}

struct Press {
  const char* from;
  const char* button;
  const char* to;
};
// Every button each screen shows, and where it leads (the section wraps around: C and D page
// into each other; C's right and E's left step back a section instead of paging).
const Press kPresses[] = {
    {"B", kBottom, "A"}, {"C", kLeft, "D"}, {"C", kRight, "B"}, {"D", kRight, "C"},
    {"E", kLeft, "C"},   {"F", kBottom, "D"}, {"G", kBottom, "F"}, {"H", kBottom, "F"},
};

TEST_F(StageRoutes, EveryMoveButtonOnEveryScreenLeadsWhereItShould) {
  for (const Press& m : kPresses) {
    const Place& from = place(m.from);
    go(from.section, from.row);
    ASSERT_TRUE(tap(m.button)) << m.from << ": the button is covered or hidden";
    // A request for "move" is queued once even when the press goes on to Back.
    const auto se = queued_se();
    EXPECT_EQ(std::count(se.begin(), se.end(), "move"), 1);
    advance(1.f);  // the snap animation and the input blocker
    expect_at(place(m.to), std::string(m.from) + " " + m.button);
  }
}

TEST_F(StageRoutes, NextButtonsLeadToTheirSections) {
  struct Case {
    const char* from;
    const char* key;
    const char* to;
  } cases[] = {{"A", "next", "B"}, {"B", "next", "C"}, {"C", "next", "E"},
               {"D", "next", "F"}, {"F", "next", "G"}, {"F", "next2", "H"}};
  for (auto& c : cases) {
    const Place& from = place(c.from);
    go(from.section, from.row);
    const std::string path = std::string(kContent) + "/" + c.from + "/" + c.key;
    find(path)->set_active(true);  // some stages keep them hidden
    ASSERT_TRUE(tap(path)) << path;
    settle();
    expect_at(place(c.to), path);
  }
}

TEST_F(StageRoutes, BackStepsBySectionOrOnlySoundsAtTheFirst) {
  go(0, 0);
  sc()->Back();
  EXPECT_EQ(queued_se(), (std::vector<std::string>{"move"}));
  settle();
  EXPECT_EQ(current_screen(), "A");

  // With the Forward mode the general rule steps one section on, to its first page.
  go(1, 0);
  sc()->MoveMode = game::CenterMoveMode::Forward;
  sc()->Back();
  EXPECT_EQ(current_screen(), "C");
  EXPECT_EQ(sc()->MoveMode, game::CenterMoveMode::Back) << "showing an area puts the mode back";
}

class Veto : public game::ScreenDelegate {
 public:
  void OnBeginTransMove(game::ScreenController*, int) override {}
  void OnEndTransMove(game::ScreenController*, int) override {}
  void OnCompleteMove(game::ScreenController*, int) override {}
  bool OnShouldMoveNext(game::ScreenController*, int) override { return false; }
  bool OnShouldMovePrev(game::ScreenController*, int) override { return false; }
};

TEST_F(StageRoutes, AVetoStopsPagingBeforeTheBlockerAndTheSound) {
  go(2, 1);
  Veto veto;
  sc()->screenDelegate = &veto;
  sc()->Next();
  sc()->Previous();
  EXPECT_TRUE(queued_se().empty());
  EXPECT_FALSE(shown("/Canvas/Bloker"));
  EXPECT_EQ(sc()->now_screen, 1);
  sc()->screenDelegate = game();
}

TEST_F(StageRoutes, ThePlayerCannotDragBetweenPages) {
  go(2, 0);
  auto& input = engine::PointerInput::instance();
  input.down({560, 500});
  for (int x = 540; x >= 80; x -= 20) input.move({float(x), 500});
  input.up({80, 500});
  advance(1.f);
  EXPECT_EQ(current_screen(), "C");
  EXPECT_FALSE(find("/Canvas/Screen")->get_component<engine::ScrollRect>()->enabled());
}

TEST_F(StageRoutes, ASectionSwitchKeepsOnlyItsScreensSortedByName) {
  go(3, 0);
  // Parked in the other order, C and D still come back as C then D.
  find("/Canvas/Screen/Evacuation/D")->set_as_first_sibling();
  go(2, 0);
  EXPECT_EQ(children_of(kContent), (std::vector<std::string>{"C", "D"}));
  expect_at(place("C"), "after the switch");
  EXPECT_EQ(children_of("/Canvas/Screen/Evacuation").size(), 6u);
}

TEST_F(StageRoutes, HiddenButtonsStayHiddenAcrossTwoHides) {
  go(2, 0);
  sc()->MoveBtnHide();
  sc()->MoveBtnLoad();
  EXPECT_TRUE(shown(kLeft) && shown(kRight));
  sc()->MoveBtnHide();
  sc()->MoveBtnHide();
  sc()->MoveBtnLoad();
  EXPECT_FALSE(shown(kLeft) || shown(kRight) || shown(kBottom));
}

}  // namespace
}  // namespace stage_testing
