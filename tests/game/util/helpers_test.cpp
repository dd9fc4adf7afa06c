// The shared helpers: name ordering, first-of-each-key selection, character counting, the touch
// abstraction on a desktop, and the layout scripts.
#include "engine/core/clock.hpp"
#include "engine/ui/widgets.hpp"
#include "game/util/extensions.hpp"
#include "game/util/layout.hpp"
#include "support/engine_fixture.hpp"

#include <algorithm>

namespace game {
namespace {

TEST(CultureCompare, OrdersNamesAsTheHoldersExpect) {
  std::vector<std::string> names{"w_c_koya_inputbox", "D", "w_C_koya", "c", "C", "w_c_koya", "B", "a"};
  // The comparison is by letter first and by case only as a tie-break: B lands between a and c,
  // where plain byte order would put all capitals first. The stable sort keeps equal names in
  // input order, and w_C_koya comes before w_c_koya in the input, so the expected swap proves that
  // the two do not compare as equal. The longer w_c_koya_inputbox follows both, so length counts
  // before case.
  std::stable_sort(names.begin(), names.end(), [](auto& x, auto& y) { return culture_compare(x, y) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "c", "C", "D", "w_c_koya", "w_C_koya", "w_c_koya_inputbox"}));
  EXPECT_EQ(culture_compare("A", "A"), 0);
}

TEST(Distinct, KeepsTheFirstOfEachKeyInOrder) {
  struct E {
    std::string key;
    int n;
  };
  // Key "a" occurs twice, with n 1 and 3. The checks read n and not the key, because only n tells
  // which of the two entries survived.
  auto out = IEnumerableExtensions::Distinct(std::vector<E>{{"a", 1}, {"b", 2}, {"a", 3}}, [](const E& e) { return e.key; });
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].n, 1);
  EXPECT_EQ(out[1].n, 2);
}

TEST(Utf8Length, CountsCharactersNotBytes) {
  EXPECT_EQ(utf8_length(""), 0u);
  EXPECT_EQ(utf8_length("あ"), 1u);
  // Each kana takes three bytes in UTF-8, so this string is 1 + 3 + 3 = 7 bytes long but counts as
  // 3.
  EXPECT_EQ(utf8_length("aあい"), 3u);
}

TEST(IsIPad, LooksForTheModelName) {
  EXPECT_TRUE(Utilitie::IsIPadModel("iPad13,4"));
  EXPECT_FALSE(Utilitie::IsIPadModel("iPhone14,2"));
  EXPECT_FALSE(Utilitie::IsIPadModel("Linux"));
}

class Touch : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::reset();
    CrossTouch::reset();
    // The source is a static that outlives the fixture, while the lambda holds this fixture's
    // pointer and reads `down` anew at each call. The mouse position stays at 12, 34 whether or
    // not the button is down.
    CrossTouch::source = [this] {
      CrossTouch::Reading r;
      r.button_down = down;
      r.mouse = {12, 34};
      return r;
    };
  }
  // Without this, the static would keep a lambda pointing at a destroyed fixture once the test
  // ends.
  void TearDown() override { CrossTouch::source = nullptr; }
  // Sets the button before moving the clock on, then reads. The clock step matters: a second
  // GetTouch within one frame repeats the first answer, so without it a change of `down` would go
  // unnoticed.
  TouchInfo next_frame(bool held) {
    down = held;
    engine::Time::advance(1.f / 60);
    return CrossTouch::GetTouch();
  }
  bool down = false;
};

TEST_F(Touch, AHeldMouseButtonMovesOnEveryFrameAfterTheFirst) {
  // Each pair is the button state of one frame and the phase expected from it. The phase follows
  // from the previous and the current state: up then down is Began, down then down is Moved even
  // though the pointer stands still, down then up is Ended, up then up is None.
  const std::vector<std::pair<bool, TouchInfo>> frames = {
      {false, TouchInfo::None}, {true, TouchInfo::Began}, {true, TouchInfo::Moved},
      {true, TouchInfo::Moved}, {false, TouchInfo::Ended}, {false, TouchInfo::None}};
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(next_frame(frames[i].first), frames[i].second) << "frame " << i;
  // The table ends with the button up, so this press is a new Began; the repeated reading below
  // must not turn it into Moved.
  next_frame(true);
  EXPECT_EQ(CrossTouch::GetTouchPosition(), (Vector3{12, 34, 0}));
  EXPECT_EQ(CrossTouch::GetTouch(), TouchInfo::Began) << "asking twice in a frame reads the same";
  // Two released frames are needed to get past Ended to None. There the position reads as zero
  // although the source still reports 12, 34.
  next_frame(false);
  next_frame(false);
  EXPECT_EQ(CrossTouch::GetTouchPosition(), (Vector3{}));
}

class LayoutScripts : public testing_support::EngineFixture {};

TEST_F(LayoutScripts, LoadingDotsSitFiftyApartAndBounce) {
  write_content("scenes/L.json", R"({"objects": [
    {"name": "Dots", "rect": {"xywh": [0, 0, 640, 100]},
     "components": [{"type": "LoadingAnimPlayer", "circles": ["D0", "D1", "D2", "D3", "D4"]}],
     "children": [
       {"name": "D0", "components": [{"type": "Image"}]}, {"name": "D1", "components": [{"type": "Image"}]},
       {"name": "D2", "components": [{"type": "Image"}]}, {"name": "D3", "components": [{"type": "Image"}]},
       {"name": "D4", "components": [{"type": "Image"}]}]}
  ]})");
  ASSERT_TRUE(load("L"));
  frames(1);
  std::vector<float> xs;
  for (auto* n : {"/Dots/D0", "/Dots/D1", "/Dots/D2", "/Dots/D3", "/Dots/D4"}) xs.push_back(find(n)->rect().pos.x);
  // The scene gives the dots no rect of their own, so these positions come from the script: dot i
  // sits at (i - 2) * 50, which puts the middle one at 0.
  EXPECT_EQ(xs, (std::vector<float>{-100, -50, 0, 50, 100}));
  // Ten loops later each dot still reaches the top once a loop, a tenth of a second after the
  // one before it: every dot's loop is equally long, so the stagger holds.
  advance(9.f);
  std::vector<int> top_frame(5, -1);
  // Up is negative y. Starting from 0 means that a dot which never rises keeps 0 and frame -1, and
  // then fails the height check below.
  std::vector<float> top(5, 0.f);
  for (int f = 0; f < 54; ++f) {  // one loop of 0.9 s
    frames(1);
    for (int i = 0; i < 5; ++i) {
      float y = find("/Dots/D" + std::to_string(i))->rect().pos.y;
      // The strict comparison keeps the first frame at which the highest point was reached.
      if (y < top[size_t(i)]) top[size_t(i)] = y, top_frame[size_t(i)] = f;
    }
  }
  for (int i = 0; i < 5; ++i) {
    // The tolerance of one unit allows for a peak that falls between two sampled frames.
    EXPECT_NEAR(top[size_t(i)], -30.f, 1.f) << i;
    if (i) {
      // A tenth of a second is 6 frames at 60 a second; sampling can shift either peak, hence the
      // leeway of one frame.
      EXPECT_NEAR(top_frame[size_t(i)] - top_frame[size_t(i - 1)], 6, 1) << i;
    }
  }
}

TEST_F(LayoutScripts, FittingScriptsCoverTheirTargets) {
  write_content("scenes/F.json", R"({"objects": [
    {"name": "Safe", "rect": {"xywh": [10, 10, 50, 50]}, "components": [{"type": "SafeAreaRect"}]},
    {"name": "Target", "rect": {"xywh": [100, 200, 120, 80]}},
    {"name": "Holder", "rect": {"xywh": [20, 20, 300, 300]}, "children": [
      {"name": "Fit", "rect": {"xywh": [0, 0, 10, 10]}, "components": [{"type": "HintBtnFit", "target": "/Target"}]}]}
  ]})");
  // The safe area comes from a replaceable static function, set before the load so that the script
  // finds it from its first frame. It is put back at the end because later tests in the process
  // share it.
  SafeAreaRect::safe_area = [] { return engine::Rect{0, 44, 640, 1036}; };
  ASSERT_TRUE(load("F"));
  frames(1);
  EXPECT_EQ(find("/Safe")->world_rect(), (engine::Rect{0, 44, 640, 1036}));
  // Holder is offset by 20, 20, so copying Target's own numbers into Fit would miss; only the
  // rects in world space can be compared.
  EXPECT_EQ(find("/Holder/Fit")->world_rect(), find("/Target")->world_rect());
  SafeAreaRect::safe_area = [] { return engine::Rect{0, 0, engine::kCanvasWidth, engine::kCanvasHeight}; };
}

class Singletons : public testing_support::EngineFixture {};

TEST_F(Singletons, ASecondUtilitieRemovesItsOwnObject) {
  write_content("scenes/U.json", R"({"objects": [
    {"name": "One", "components": [{"type": "Utilitie"}]}, {"name": "Two", "components": [{"type": "Utilitie"}]}
  ]})");
  ASSERT_TRUE(load("U"));
  frames(1);
  // One is listed first in the scene and stays as the singleton; Two, whose component comes
  // second, loses its whole object.
  EXPECT_NE(find("One"), nullptr);
  EXPECT_EQ(find("Two"), nullptr);
  EXPECT_TRUE(find("One")->persistent());
}

}  // namespace
}  // namespace game
