// The fade scripts of scene content: Fade's tweened panel and chain, myFade's per-frame steps.
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "support/engine_fixture.hpp"

#include <algorithm>

namespace game {
namespace {

// Panel starts inactive and waits for a call from the test. Dot starts active with isFadeOut set,
// so its myFade runs without one.
class FadeScripts : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    write_content("scenes/T.json", R"({"objects": [
      {"name": "Panel", "rect": {"fill": true}, "active": false,
       "components": [{"type": "Image", "color": "#000000"}, {"type": "Fade"}]},
      {"name": "Dot", "rect": {"xywh": [0, 0, 10, 10]},
       "components": [{"type": "Image", "color": "#ff0000"}, {"type": "myFade", "isFadeOut": true}]}
    ]})");
    ASSERT_TRUE(load("T"));
    frames(1);
  }
  Fade* panel() { return find("/Panel")->get_component<Fade>(); }
  engine::Image* image(const char* path) { return find(path)->get_component<engine::Image>(); }
};

TEST_F(FadeScripts, ChainCallsBackWhileCoveredAndAfterUncovering) {
  // Both times start at -1, so a callback that never runs fails the checks below instead of
  // passing as zero.
  double t0 = engine::Time::realtime(), covered = -1, uncovered = -1;
  panel()->Chain([&] { covered = engine::Time::realtime() - t0; }, [&] { uncovered = engine::Time::realtime() - t0; });
  EXPECT_TRUE(find("/Panel")->active_self());
  // Three seconds outlast the whole chain, whose second callback is due at 2.2.
  advance(3.f);
  EXPECT_NEAR(covered, 0.6, 0.05);
  EXPECT_NEAR(uncovered, 2.2, 0.05);
  EXPECT_FALSE(find("/Panel")->active_self()) << "the panel hides when it has faded out";
  EXPECT_EQ(image("/Panel")->color.a, 0.f);
}

TEST_F(FadeScripts, InShowsThePanelAndOutHidesIt) {
  bool in_done = false;
  panel()->In(0.5f, [&] { in_done = true; });
  // Half of the 0.5 s fade should give an alpha near 0.5; the next 0.3 s bring the total to 0.55
  // s, just past its end.
  advance(0.25f);
  EXPECT_NEAR(image("/Panel")->color.a, 0.5f, 0.06f);
  advance(0.3f);
  EXPECT_TRUE(in_done);
  EXPECT_EQ(image("/Panel")->color.a, 1.f);
  panel()->Out(0.2f);
  advance(0.3f);
  EXPECT_FALSE(find("/Panel")->active_self());
}

TEST_F(FadeScripts, MyFadeStepsPerFrameAndTimesOutOnce) {
  auto* f = find("/Dot")->get_component<myFade>();
  int ended = 0;
  f->onCompleteFadeOut = [&] { ++ended; };
  // These frames come on top of the one run by SetUp, so the callback must still be pending here
  // and must arrive within the next two.
  frames(99);
  EXPECT_EQ(ended, 0);
  EXPECT_GT(image("/Dot")->color.a, 0.f);
  frames(2);
  EXPECT_EQ(ended, 1) << "a hundred frames at the default speed";
  EXPECT_EQ(f->alfa, 1.f) << "without a chain the value returns to the start";
  // Three more fade lengths show that neither the callback nor the log line repeats.
  frames(300);
  EXPECT_EQ(ended, 1);
  auto lines = engine::log::captured();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "タイムアウト"), 1);
}

TEST_F(FadeScripts, MyFadeDestroysItsObjectWhenAsked) {
  auto* f = find("/Dot")->get_component<myFade>();
  f->isFinishDestroy = true;
  f->fadechain = true;
  // Steps of 0.5 use up a value of 1 in about two frames instead of a hundred; four leave room for
  // the object to be destroyed.
  f->speed = 0.5f;
  frames(4);
  EXPECT_EQ(find("/Dot"), nullptr);
}

}  // namespace
}  // namespace game
