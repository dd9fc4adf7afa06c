// Animation clips played by name on an object, their events reaching the object's scripts, and
// tweens dying with their object.
#include "support/engine_fixture.hpp"
#include "test_scripts.hpp"

#include "engine/anim/animator.hpp"
#include "engine/anim/tween.hpp"
#include "engine/ui/widgets.hpp"

using namespace engine;

namespace {

// Plays a JSON clip on a scene object and reads the outcome from its rect, its child's image and
// the shared journal. SetUp registers the script types and writes the clip and scene before
// loading, because the scene names those types. Both tests then start from the freshly loaded
// Mover.
class AnimatorTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    core_tests::register_test_types();
    core_tests::journal().clear();
    write_content("anim/slide.json", R"({"length": 0.5, "tracks": [
        {"property": "x", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 100}]},
        {"path": "Lamp", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0}]}],
      "events": [{"time": 0.25, "method": "Ping"}]})");
    write_content("scenes/A.json", R"({"objects": [{"name": "Mover",
        "components": [{"type": "Animator"}, {"type": "Recorder", "tag": "m"}],
        "children": [{"name": "Lamp", "components": [{"type": "Image"}]}]}]})");
    ASSERT_TRUE(load("A"));
    anim = find("/Mover")->get_component<Animator>();
  }
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, PlaysByNameAppliesTracksAndCallsEvents) {
  std::vector<std::string> done;
  anim->finished.add({this, "f"}, [&](const std::string& n) { done.push_back(n); });
  ASSERT_TRUE(call(anim, "Play", {std::string("slide")}).ok);
  advance(0.3f);
  // 0.3 s into the 0.5 s track from 0 to 100 gives 0.3 / 0.5 * 100 = 60, with some slack for frame
  // steps.
  EXPECT_NEAR(find("/Mover")->rect().pos.x, 60, 4);
  EXPECT_EQ(core_tests::journal().back(), "m.Ping");
  advance(0.3f);
  // 0.6 s in total is past the clip's end, so both tracks must rest on their last keys.
  EXPECT_FLOAT_EQ(find("/Mover")->rect().pos.x, 100);
  EXPECT_FLOAT_EQ(find("/Mover/Lamp")->get_component<Image>()->color.a, 0);
  EXPECT_EQ(done, std::vector<std::string>{"slide"});
  EXPECT_FALSE(anim->is_playing());
  // An unknown clip is reported, not played.
  EXPECT_FALSE(anim->play("nope"));
  EXPECT_TRUE(logged("no animation clip \"nope\""));
}

TEST_F(AnimatorTest, TweensDieWithTheirObject) {
  Object* mover = find("/Mover");
  float value = 0;
  bool completed = false;
  Tweens::instance().play(mover, Tween::value(0.f, 1.f, 1.f, [&](float v) { value = v; }).on_complete([&] { completed = true; }));
  advance(0.5f);
  EXPECT_GT(value, 0.f);
  mover->destroy();
  // Destruction waits for the end of the frame, so one must pass before the value is sampled.
  frames(1);
  const float frozen = value;
  // A surviving tween would pass its 1 s length here, changing the value and completing.
  advance(1.f);
  EXPECT_EQ(value, frozen);
  EXPECT_FALSE(completed);
}

}  // namespace
