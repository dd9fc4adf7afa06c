// The scroll view and its page snapping: the release event for every decided target, wrapping,
// pages in sibling order, drags that turn a page or snap back, and a disabled view that ignores
// drags.
#include "engine/ui/input.hpp"
#include "engine/ui/page_snap.hpp"
#include "engine/ui/scroll.hpp"
#include "support/engine_fixture.hpp"

namespace engine {
namespace {

// Drives a ScrollRect with a PageSnap over three pages in a view 600 wide, and checks which page
// is announced, which is current and which ends up on screen. The fixture loads the scene and
// records on_release in two parallel vectors, then tests move by next, previous, go_to or a
// simulated drag. Releases are compared straight after the move, before the easing has had time to
// finish.
class PageSnapTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    write_content("scenes/P.json", R"({"objects": [
      {"name": "View", "rect": {"xywh": [0, 100, 600, 400]},
       "components": [{"type": "ScrollRect", "content": "Mask/Content", "viewport": "Mask"}, {"type": "PageSnap"}],
       "children": [{"name": "Mask", "rect": {"fill": true}, "components": [{"type": "RectMask"}],
         "children": [{"name": "Content", "children": [
           {"name": "P0", "components": [{"type": "Image"}]},
           {"name": "P1", "components": [{"type": "Image"}]},
           {"name": "P2", "components": [{"type": "Image"}]}]}]}]}
    ]})");
    ASSERT_TRUE(load("P"));
    frames(1);
    // current_page is read inside the handler, so at_release shows whether the page had already
    // changed when the event fired.
    snap()->on_release.add({this, "t"}, [this](int p) {
      released.push_back(p);
      at_release.push_back(snap()->current_page());
    });
  }
  PageSnap* snap() { return find("/View")->get_component<PageSnap>(); }
  ScrollRect* scroll() { return find("/View")->get_component<ScrollRect>(); }
  // The page whose left edge sits on the view's left edge.
  std::string on_display() {
    for (auto& c : find("/View/Mask/Content")->children())
      if (std::abs(c->world_rect().x - 0.f) < 1.f) return c->name();
    return "";
  }
  void drag(float from_x, float to_x) {
    auto& in = PointerInput::instance();
    in.down({from_x, 300});
    const int steps = 10;
    // A frame runs after each move, so the view sees a gradual drag: drag(500, 100) goes 40 units
    // left per step.
    for (int i = 1; i <= steps; ++i) {
      in.move({from_x + (to_x - from_x) * float(i) / steps, 300});
      frames(1);
    }
    in.up({to_x, 300});
  }
  std::vector<int> released, at_release;
};

TEST_F(PageSnapTest, EveryDecidedTargetIsReleasedAndCurrentAlready) {
  struct Case {
    bool wrap;
    const char* op;
    // target is both the argument of go_to and the expected page. Moves that lead nowhere, such as
    // next from 2 without wrapping, still expect one release.
    int from, target;
  } cases[] = {{false, "next", 0, 1}, {false, "next", 2, 2},     {false, "previous", 0, 0}, {true, "next", 2, 0},
               {true, "previous", 0, 2}, {false, "go_to", 0, 2}, {false, "go_to", 1, 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.wrap ? " wrapping" : "") + " from " + std::to_string(c.from));
    snap()->wrap_around = c.wrap;
    snap()->go_to(c.from);
    // go_to(c.from) raises a release of its own, which must not count towards the operation under
    // test.
    released.clear();
    at_release.clear();
    if (std::string(c.op) == "next") snap()->next();
    else if (std::string(c.op) == "previous") snap()->previous();
    else snap()->go_to(c.target);
    EXPECT_EQ(released, std::vector<int>{c.target});
    EXPECT_EQ(at_release, std::vector<int>{c.target});
    advance(1.f);
    std::string page = "P";
    page += std::to_string(c.target);
    EXPECT_EQ(on_display(), page);
  }
}

TEST_F(PageSnapTest, ASnapEasesToItsPageAndSaysSoWhenThere) {
  int settled = -1;
  snap()->on_settled.add({this, "s"}, [&](int p) { settled = p; });
  snap()->next();
  frames(3);
  EXPECT_TRUE(snap()->moving());
  // The content moves left as pages advance, 0 for P0 and -600 for P1, so a value strictly between
  // them means the snap is under way.
  const float x = find("/View/Mask/Content")->rect().pos.x;
  EXPECT_LT(x, 0.f);
  EXPECT_GT(x, -600.f);
  advance(1.f);
  EXPECT_FALSE(snap()->moving());
  EXPECT_EQ(settled, 1);
}

TEST_F(PageSnapTest, PagesFollowTheirSiblingOrder) {
  // The order becomes P2, P0, P1, so index 1 is P0 below. No frame runs before either check, so
  // go_to has to place its page at once.
  find("/View/Mask/Content/P2")->set_as_first_sibling();
  snap()->go_to(0);
  EXPECT_EQ(on_display(), "P2");
  snap()->reload();
  snap()->go_to(1);
  EXPECT_EQ(on_display(), "P0");
}

TEST_F(PageSnapTest, ALongDragTurnsThePageAShortOneSnapsBack) {
  drag(500, 100);  // two thirds of a page to the left
  EXPECT_EQ(released, std::vector<int>{1});
  advance(1.f);
  EXPECT_EQ(on_display(), "P1");
  released.clear();
  // 40 of 600 units is too little to turn back to P0, yet a release is still expected, naming the
  // page already current.
  drag(300, 340);  // a nudge back
  EXPECT_EQ(released, std::vector<int>{1});
  advance(1.f);
  EXPECT_EQ(on_display(), "P1");
}

TEST_F(PageSnapTest, ADisabledScrollViewTakesNoDrags) {
  scroll()->set_enabled(false);
  drag(500, 100);
  advance(1.f);
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(on_display(), "P0");
}

}  // namespace
}  // namespace engine
