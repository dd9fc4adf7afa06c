// Tweens, sequences and delayed calls run by engine::Tweens: timing on game and real time,
// easing, loops, sequence placement and callback order, killing (also from callbacks), and
// handles that outlive their tweens.
#include "engine/anim/tween.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace engine {
namespace {

// Frame times that are exact in binary, so boundaries land where the test says.
constexpr float kQuarter = 0.25f;

// The fixture holds a new Tweens for each test and turns logging on with an empty capture, because
// several tests look for a message. The log settings are shared by the whole process, so TearDown
// puts the enabled flag back as it was found.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    was_enabled_ = log::enabled();
    log::set_enabled(true);
    log::set_capture(true);
    log::clear_captured();
  }
  void TearDown() override {
    log::set_capture(false);
    log::set_enabled(was_enabled_);
  }
  // Ticks until the summed time reaches `seconds`, so 0.5 with the default step makes two ticks. A
  // time that is not a multiple of the step is overshot: 0.6 would make three ticks, 0.75 s in
  // all. Both clocks get the same step, so the time mode makes no difference here.
  void run(float seconds, float dt = kQuarter) {
    for (float t = 0; t < seconds; t += dt) tw.tick(dt, dt);
  }

  Tweens tw;
  // Two separate members give two different addresses; their values are not used.
  int owner_a = 0, owner_b = 0;  // addresses used as owner keys
  bool was_enabled_ = false;
};

// ---------------------------------------------------------------------------------------------
// Time

struct TimeCase {
  const char* name;
  TimeMode mode;
  float scaled_dt, real_dt;
  float expected;  // value of a 1 s linear 0→1 tween after four frames (0: held at its start)
};

class TweenTimeTest : public TweenTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TweenTimeTest, TweensAndDelayedCallsFollowTheirClock) {
  const TimeCase& c = GetParam();
  // Begins outside the range of the tween. The frozen cases expect 0, so the setter must have been
  // called with the start value even though no time passed.
  float v = -1;
  bool called = false;
  auto tween = tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [&](float x) { v = x; }).ease(Ease::Linear).time_mode(c.mode));
  // The call is due after the same 1 s as the tween and on the same clock, so the two must finish
  // together or not at all.
  auto call = tw.delayed_call(&owner_a, 1.f, [&] { called = true; }, c.mode);
  for (int i = 0; i < 4; ++i) tw.tick(c.scaled_dt, c.real_dt);

  EXPECT_FLOAT_EQ(v, c.expected);
  // The expected value doubles as the expected state: 1 means that the full second has passed on
  // the chosen clock, and anything less means the tween and the call are still pending.
  EXPECT_EQ(tween.is_complete(), c.expected == 1.f);
  EXPECT_EQ(called, c.expected == 1.f);
  EXPECT_EQ(call.is_alive(), c.expected != 1.f);
}

// Four frames of 0.25 s make the full second, and four of 0.125 s bring the value to 0.5. Where
// the two clocks differ, the expected value follows the one named by the mode. A NaN added to a
// running time would make it NaN for good, so such a frame has to count as no time at all.
INSTANTIATE_TEST_SUITE_P(
    Clocks, TweenTimeTest,
    ::testing::Values(TimeCase{"ScaledRuns", TimeMode::Scaled, 0.25f, 0.25f, 1.f},
                      TimeCase{"ScaledFrozenByTimeScaleZero", TimeMode::Scaled, 0.f, 0.25f, 0.f},
                      TimeCase{"ScaledAtHalfSpeed", TimeMode::Scaled, 0.125f, 0.25f, 0.5f},
                      TimeCase{"RealRunsWhileGameIsFrozen", TimeMode::Real, 0.f, 0.25f, 1.f},
                      TimeCase{"RealIgnoresScaledTime", TimeMode::Real, 0.25f, 0.f, 0.f},
                      TimeCase{"NegativeTimeCountsAsZero", TimeMode::Scaled, -0.25f, -0.25f, 0.f},
                      TimeCase{"NaNTimeCountsAsZero", TimeMode::Scaled, NAN, NAN, 0.f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Easing

TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndIsFoundByName) {
  for (Ease e : all_eases()) {
    const std::string name(ease_name(e));
    SCOPED_TRACE(name);
    // The ends are compared exactly, without a tolerance. Progress outside 0..1 is clamped to the
    // nearer end, and NaN counts as 0.
    EXPECT_EQ(eased(e, 0.f), 0.f);
    EXPECT_EQ(eased(e, 1.f), 1.f);
    EXPECT_EQ(eased(e, -3.f), 0.f);
    EXPECT_EQ(eased(e, 7.f), 1.f);
    EXPECT_EQ(eased(e, NAN), 0.f);
    EXPECT_EQ(find_ease(name), e);
    std::string lower;
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast.
    for (char ch : name) lower += char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(find_ease(lower), e) << "content names are matched without case";
  }
  // The loop above would pass on an empty or shortened list, so the size is checked as well.
  EXPECT_GE(all_eases().size(), 31u);
}

TEST(TweenEase, CurvesHaveTheirShape) {
  struct Point {
    Ease e;
    float p, expected;
  };
  // The values follow from the formulas: InQuad at 0.5 is 0.5 * 0.5 = 0.25, InOutQuad at 0.25 is 2
  // * 0.0625 = 0.125, and OutSine at 1/3 is the sine of 30 degrees, 0.5. OutBounce first touches 1
  // at 1/2.75.
  const Point points[] = {
      {Ease::Linear, 0.25f, 0.25f},    {Ease::InQuad, 0.5f, 0.25f},    {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f}, {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.5f, 0.5f},  {Ease::InOutSine, 0.5f, 0.5f},  {Ease::OutSine, 1.f / 3.f, 0.5f},
      {Ease::OutBounce, 1.f / 2.75f, 1.f},
  };
  for (const Point& pt : points) EXPECT_NEAR(eased(pt.e, pt.p), pt.expected, 1e-5) << ease_name(pt.e);

  // Scans the 99 inner points from 0.01 to 0.99 and returns the largest or smallest value. The
  // ends are left out because they are fixed at 0 and 1, and the search begins at -10 or 10, well
  // beyond the limits checked below.
  auto extreme = [](Ease e, bool want_max) {
    float best = want_max ? -10.f : 10.f;
    for (int i = 1; i < 100; ++i) {
      const float v = eased(e, float(i) / 100.f);
      best = want_max ? std::max(best, v) : std::min(best, v);
    }
    return best;
  };
  EXPECT_GT(extreme(Ease::OutBack, true), 1.05f) << "OutBack overshoots";
  EXPECT_LT(extreme(Ease::InBack, false), -0.05f) << "InBack pulls back first";
  EXPECT_GT(extreme(Ease::OutElastic, true), 1.05f);
  EXPECT_LE(extreme(Ease::InBounce, true), 1.f);
  EXPECT_GE(extreme(Ease::InBounce, false), 0.f);
}

TEST_F(TweenTest, CurvesApplyToValuesThatDoNotStartAtZero) {
  // tweeny's InBounce is only right for a start of 0; a 10→20 tween must still stay in 10..20.
  std::vector<float> seen;
  tw.play(nullptr, Tween::value(10.f, 20.f, 1.f, [&](float v) { seen.push_back(v); }).ease(Ease::InBounce));
  run(1.f, 0.125f);
  // A fatal check: eight ticks of 0.125 s must give eight values, each compared by its index
  // below.
  ASSERT_EQ(seen.size(), 8u);
  for (size_t i = 0; i < seen.size(); ++i) {
    // The first tick already moves the tween, so entry i belongs to progress (i + 1) / 8. The
    // curve is applied to the progress and the result scaled to the range, so the start value
    // cannot distort it.
    EXPECT_NEAR(seen[i], 10.f + 10.f * eased(Ease::InBounce, float(i + 1) / 8.f), 1e-4);
    EXPECT_GE(seen[i], 10.f);
    EXPECT_LE(seen[i], 20.f);
  }
}

TEST_F(TweenTest, UnknownEaseNameFallsBackToLinearAndSaysSo) {
  float v = -1;
  tw.play(nullptr, Tween::value(0.f, 8.f, 1.f, [&](float x) { v = x; }).ease("Wobbly"));
  tw.tick(kQuarter, kQuarter);
  // A quarter of the way from 0 to 8 is 2 on a straight line; OutQuad, for comparison, would give
  // 3.5.
  EXPECT_FLOAT_EQ(v, 2.f);
  EXPECT_TRUE(log::captured_contains("Wobbly"));
  EXPECT_EQ(ease_by_name("OutBack"), Ease::OutBack);
}

// ---------------------------------------------------------------------------------------------
// Values, boundaries and callbacks

TEST_F(TweenTest, ColoursAndVectorsInterpolateEveryComponent) {
  Color c;
  Vec2 p;
  // The components have different ends: green stops at 0.5 and blue stays at 0 while red and alpha
  // reach 1. Driving all four with one value would show.
  tw.play(nullptr, Tween::value(Color{0, 0, 0, 0}, Color{1, 0.5f, 0, 1}, 1.f, [&](Color x) { c = x; }).ease(Ease::Linear));
  tw.play(nullptr, Tween::value(Vec2{-640, 0}, Vec2{0, 100}, 1.f, [&](Vec2 x) { p = x; }).ease(Ease::Linear));
  run(0.5f);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
  EXPECT_EQ(p, (Vec2{-320, 50}));
  run(0.5f);
  EXPECT_EQ(c, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(p, (Vec2{0, 100}));
}

TEST_F(TweenTest, RelativeTweensEndAtStartPlusOffset) {
  float a = 0, b = 7;
  // In a relative tween the second number is an offset: 10 + 5 ends at 15. The tween below takes
  // its start from the getter instead, so 7 + 3 ends at 10.
  tw.play(nullptr, Tween::value(10.f, 5.f, 1.f, [&](float x) { a = x; }).relative());
  tw.play(nullptr, Tween::to([&] { return b; }, [&](float x) { b = x; }, 3.f, 1.f).relative());
  run(1.f);
  EXPECT_FLOAT_EQ(a, 15.f);
  EXPECT_FLOAT_EQ(b, 10.f);
}

TEST_F(TweenTest, ZeroDurationAppliesTheEndOnTheFirstTickAndCompletes) {
  std::vector<float> seen;
  int completes = 0;
  auto h = tw.play(nullptr, Tween::value(0.f, 5.f, 0.f, [&](float x) { seen.push_back(x); }).on_complete([&] { ++completes; }));
  EXPECT_TRUE(seen.empty()) << "nothing moves before the first tick";
  tw.tick(1.f / 60.f, 1.f / 60.f);
  // The setter runs once, with the end value; the start value 0 is not passed to it first.
  EXPECT_EQ(seen, std::vector<float>{5.f});
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(h.is_complete());
  // The manager drops a finished tween in the same tick, while the handle still answers that it
  // completed.
  EXPECT_EQ(tw.size(), 0u);
}

TEST_F(TweenTest, ATweenStartedDuringATickFirstMovesOnTheNextTick) {
  std::vector<float> second;
  tw.play(nullptr, Tween::value(0.f, 1.f, 0.5f, [](float) {}).on_complete([&] {
    tw.play(nullptr, Tween::value(0.f, 1.f, 1.f, [&](float x) { second.push_back(x); }).ease(Ease::Linear));
  }));
  // The first tween finishes in the second of these two ticks, and its on_complete adds the new
  // tween while that tick is still running. The new one must wait, and what remained of that frame
  // is not passed on to it.
  run(0.5f);
  EXPECT_TRUE(second.empty());
  tw.tick(kQuarter, kQuarter);
  EXPECT_EQ(second, std::vector<float>{0.25f}) << "it moves by the whole of the next frame";
}

TEST_F(TweenTest, OnCompleteRunsExactlyOnceWhateverFollows) {
  int completes = 0;
  auto h = tw.play(nullptr, Tween::value(0.f, 1.f, 0.5f, [](float) {}).on_complete([&] { ++completes; }));
  run(2.f);
  // The tween has ended by itself after 0.5 s, so completing it again must not repeat the
  // callback. A later plain kill does not clear the completed state either.
  h.kill(true);
  h.kill();
  run(1.f);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(h.is_complete());
  EXPECT_FALSE(h.is_playing());
  EXPECT_FALSE(h.is_alive());
}

TEST_F(TweenTest, DelayHoldsTheValueAndTheStartIsReadWhenItEnds) {
  float alpha = 0.2f;
  int starts = 0, sets = 0;
  auto h = tw.play(&owner_a, Tween::to([&] { return alpha; }, [&](float x) { alpha = x; ++sets; }, 1.f, 1.f)
                                 .ease(Ease::Linear)
                                 .delay(0.5f)
                                 .on_start([&] { ++starts; }));
  tw.tick(kQuarter, kQuarter);
  EXPECT_EQ(sets, 0);
  EXPECT_TRUE(h.is_playing()) << "a tween waiting out its delay is playing";
  alpha = 0.6f;  // something else moved it meanwhile: the tween starts from here
  // This tick uses up the delay of 0.5 s exactly. The tween starts with no time left over, so the
  // value is read and set back as 0.6.
  tw.tick(kQuarter, kQuarter);
  EXPECT_EQ(starts, 1);
  EXPECT_FLOAT_EQ(alpha, 0.6f);
  run(0.5f);
  // Halfway from the start read at the end of the delay: 0.6 + 0.4 * 0.5 = 0.8. Had the start been
  // read when play was called, it would be 0.2 + 0.8 * 0.5 = 0.6.
  EXPECT_FLOAT_EQ(alpha, 0.8f);
  run(0.5f);
  EXPECT_FLOAT_EQ(alpha, 1.f);
  EXPECT_EQ(starts, 1);
}

// ---------------------------------------------------------------------------------------------
// Loops

struct LoopCase {
  const char* name;
  // The number of passes in total, so 2 means one repeat; -1 repeats without end.
  int loops;
  LoopType type;
  float elapsed;
  float expected;
  bool complete;
};

class TweenLoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, LoopsRestartOrReverse) {
  const LoopCase& c = GetParam();
  float v = -1;
  int completes = 0;
  auto h = tw.play(nullptr, Tween::value(0.f, 10.f, 1.f, [&](float x) { v = x; })
                                .ease(Ease::Linear)
                                .loops(c.loops, c.type)
                                .on_complete([&] { ++completes; }));
  run(c.elapsed);
  EXPECT_FLOAT_EQ(v, c.expected);
  EXPECT_EQ(h.is_complete(), c.complete);
  EXPECT_EQ(completes, c.complete ? 1 : 0);
}

// At 11.25 s an endless yoyo has finished eleven passes and is a quarter into the twelfth, which
// runs backwards: 10 - 2.5 = 7.5. A restarting tween whose last pass ends stays on 10 and does not
// wrap to 0. With yoyo the count decides where it rests: two passes end at the start, three at the
// end, and time beyond that changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Loops, TweenLoopTest,
    ::testing::Values(LoopCase{"RestartSecondLoopStartsOver", 2, LoopType::Restart, 1.25f, 2.5f, false},
                      LoopCase{"RestartEndsOnTheEndValue", 2, LoopType::Restart, 2.f, 10.f, true},
                      LoopCase{"YoyoSecondLoopRunsBack", 2, LoopType::Yoyo, 1.25f, 7.5f, false},
                      LoopCase{"YoyoTwoLoopsReturnToTheStart", 2, LoopType::Yoyo, 2.f, 0.f, true},
                      LoopCase{"YoyoThreeLoopsEndAtTheEnd", 3, LoopType::Yoyo, 3.5f, 10.f, true},
                      LoopCase{"EndlessYoyoKeepsGoing", -1, LoopType::Yoyo, 11.25f, 7.5f, false},
                      LoopCase{"EndlessRestartKeepsGoing", -1, LoopType::Restart, 20.5f, 5.f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sequences

TEST_F(TweenTest, SequencePlacesAppendJoinInsertIntervalAndCallbacks) {
  float clock = 0;
  std::vector<std::string> log;
  // Builds a callback that logs its text with the time at which it runs. The text is captured by
  // copy, because the callback outlives this call. Five characters keep three decimals, as in
  // "1.500", as long as the clock stays below 10.
  auto note = [&](std::string what) { return [&, what] { log.push_back(std::to_string(clock).substr(0, 5) + " " + what); }; };
  auto tween = [&](float seconds, const std::string& name) {
    return Tween::value(0.f, 1.f, seconds, [](float) {}).on_start(note(name + " start")).on_complete(note(name + " end"));
  };
  Sequence s;
  s.append(tween(1.f, "A"))          // 0 .. 1
      .join(tween(0.5f, "B"))        // with A: 0 .. 0.5
      .append_interval(0.5f)         // 1 .. 1.5
      .append_callback(note("cb"))   // 1.5
      .append(tween(0.5f, "D"))      // 1.5 .. 2
      .insert(0.25f, tween(0.25f, "C"))
      .insert_callback(0.75f, note("early cb"))
      .on_complete(note("sequence end"));
  // Two appended tweens of 1 and 0.5 s and the interval of 0.5 s make 2 s. The joined and inserted
  // items lie inside that span and do not lengthen it.
  EXPECT_FLOAT_EQ(s.duration(), 2.f);
  tw.play(nullptr, std::move(s));
  // Twenty ticks make 2.5 s, half a second more than the sequence lasts, so anything that ran
  // after its end would show up in the log.
  for (int i = 0; i < 20; ++i) {
    // The clock moves before the tick, so each entry carries the time at the end of its frame.
    // That is why A and B, placed at 0, are logged at 0.125.
    clock += 0.125f;
    tw.tick(0.125f, 0.125f);
  }
  // Items due at the same moment keep a fixed order: the callback appended at 1.5 runs before D
  // starts there, and the sequence completes after its last tween has ended.
  const std::vector<std::string> expected = {
      "0.125 A start", "0.125 B start", "0.250 C start", "0.500 B end",     "0.500 C end",
      "0.750 early cb", "1.000 A end",  "1.500 cb",      "1.500 D start",   "2.000 D end",
      "2.000 sequence end"};
  EXPECT_EQ(log, expected);
}

TEST_F(TweenTest, OneLongTickPlaysAWholeSequenceInOrder) {
  float v = 0;
  std::vector<std::string> order;
  auto get = [&] { return v; };
  auto set = [&](float x) { v = x; };
  tw.play(nullptr, Sequence()
                       .append(Tween::to(get, set, 4.f, 1.f))
                       .append_callback([&] { order.push_back("after first, v=" + std::to_string(int(v))); })
                       .append(Tween::to(get, set, -2.f, 1.f))
                       .on_complete([&] { order.push_back("done"); }));
  // One tick of 10 s covers both tweens. The callback between them must still see v at 4, so the
  // first tween is brought to its end before anything later in the sequence runs.
  tw.tick(10.f, 10.f);
  EXPECT_FLOAT_EQ(v, -2.f);
  EXPECT_EQ(order, (std::vector<std::string>{"after first, v=4", "done"}));
}

TEST_F(TweenTest, RestartingSequenceRewindsAndRunsCallbacksEachLoop) {
  // The light beam of the title: -20° → -80° → -20°, for ever; the start of the second tween is
  // read when the first has finished.
  float rot = -20;
  int mid = 0;
  auto get = [&] { return rot; };
  auto set = [&](float x) { rot = x; };
  auto h = tw.play(&owner_a, Sequence()
                                 .append(Tween::to(get, set, -80.f, 6.f).ease(Ease::Linear))
                                 .append_callback([&] { ++mid; })
                                 .append(Tween::to(get, set, -20.f, 6.f).ease(Ease::Linear))
                                 .loops(-1));
  run(6.f, 1.f);
  EXPECT_FLOAT_EQ(rot, -80.f);
  run(3.f, 1.f);
  // At 9 s the second tween is halfway from -80 back to -20.
  EXPECT_FLOAT_EQ(rot, -50.f);
  run(3.f, 1.f);
  EXPECT_FLOAT_EQ(rot, -20.f);
  tw.tick(13.f, 13.f);  // a long hitch across a loop boundary: 25 s in, 1 s into the third loop
  EXPECT_FLOAT_EQ(rot, -30.f);
  // The callback is due at 6 s and 18 s; the third loop would reach it at 30 s.
  EXPECT_EQ(mid, 2) << "once in the first loop, once in the loop the hitch crossed";
  EXPECT_TRUE(h.is_playing());
}

TEST_F(TweenTest, YoyoSequenceReturnsToItsStartAndCompletesOnce) {
  Vec2 pos{0, 0};
  int cb = 0, completes = 0;
  tw.play(nullptr, Sequence()
                       .append(Tween::value(Vec2{0, 0}, Vec2{0, 30}, 0.25f, [&](Vec2 p) { pos = p; }))
                       .append_callback([&] { ++cb; })
                       .append_interval(0.25f)
                       .loops(2, LoopType::Yoyo)
                       .on_complete([&] { ++completes; }));
  // One pass lasts 0.5 s, a move of 0.25 s and then a pause of 0.25 s. On the way back the pause
  // comes first, so the value holds at 30 until 0.75 s, where the callback is met a second time
  // before the move reverses.
  run(0.5f, 0.125f);
  EXPECT_EQ(pos, (Vec2{0, 30}));
  run(0.5f, 0.125f);
  EXPECT_EQ(pos, (Vec2{0, 0}));
  EXPECT_EQ(cb, 2) << "the callback runs once on the way out and once on the way back";
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tw.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Killing

TEST_F(TweenTest, ATweenKilledByItsOwnCallbackStopsAtOnce) {
  int sets = 0, completes = 0;
  // Declared before play is called so that the callback can capture it by reference. It is
  // assigned by the time the callback runs, because nothing moves before the first tick.
  TweenHandle h;
  h = tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [&](float) { ++sets; })
                            .on_update([&] { h.kill(); })
                            .on_complete([&] { ++completes; }));
  run(2.f);
  EXPECT_EQ(sets, 1);
  // A plain kill ends the tween without completing it, so on_complete stays silent and the handle
  // does not report completion.
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(h.is_alive());
  EXPECT_FALSE(h.is_complete());
  EXPECT_EQ(tw.size(), 0u);
}

TEST_F(TweenTest, KillOwnerFromACallbackStopsTheOwnersOtherTweensThisTick) {
  int later = 0, pending = 0, other_owner = 0, frame = 0;
  tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [](float) {}).on_update([&] {
    // The first frame passes so that the other tweens move once; the kill comes in the second
    // tick, at 0.5 s. The delayed call falls due in that same tick, and it would raise `later` to
    // 2 if it still ran.
    if (++frame < 2) return;
    // Started just before the kill: it must die too, before it ever moves.
    tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [&](float) { ++pending; }));
    tw.kill_owner(&owner_a);
  }));
  tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [&](float) { ++later; }));
  tw.delayed_call(&owner_a, 0.5f, [&] { ++later; });  // due in the killing frame
  tw.play(&owner_b, Tween::value(0.f, 1.f, 1.f, [&](float) { ++other_owner; }));
  run(1.f);
  EXPECT_EQ(later, 1) << "tweens after the killer in the same tick must not move again";
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(other_owner, 4);
  EXPECT_EQ(tw.count(&owner_a), 0u);
  EXPECT_EQ(tw.count(&owner_b), 0u);
}

TEST_F(TweenTest, KillOwnerOfNullKillsNothing) {
  bool called = false;
  tw.delayed_call(nullptr, 0.f, [&] { called = true; });
  // Null stands for "no owner". Tweens played without an owner share it, so treating it as a key
  // would kill all of them together.
  tw.kill_owner(nullptr);
  tw.tick(kQuarter, kQuarter);
  EXPECT_TRUE(called);
}

// One way of playing something, how long it runs before it is told to complete, and the value and
// callbacks that must result. The log is compared whole, so it also holds what ran before the
// kill.
struct CompleteCase {
  const char* name;
  // Plays the tween under test on `v`, recording callbacks in `log`.
  std::function<TweenHandle(Tweens&, float& v, std::vector<std::string>& log)> play;
  float before;  // seconds played before kill(true)
  float expected;
  std::vector<std::string> expected_log;
};

class TweenCompleteTest : public TweenTest, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(TweenCompleteTest, KillWithCompleteJumpsToTheEndAndRunsOnCompleteOnce) {
  const CompleteCase& c = GetParam();
  float v = 0;
  std::vector<std::string> log;
  TweenHandle h = c.play(tw, v, log);
  run(c.before);
  h.kill(true);
  EXPECT_FLOAT_EQ(v, c.expected);
  EXPECT_EQ(log, c.expected_log);
  EXPECT_TRUE(h.is_complete());
  EXPECT_FALSE(h.is_alive());
  // Time goes on after the jump, to show that nothing left in the manager runs a callback a second
  // time.
  run(2.f);
  EXPECT_EQ(log, c.expected_log) << "nothing runs after completing";
}

// The log is captured by reference and must outlive the tween, while `what` is a pointer and
// should be a literal. The return type is deduced, so the function has to be defined ahead of the
// table that uses it.
auto rec(std::vector<std::string>& log, const char* what) {
  return [&log, what] { log.push_back(what); };
}

INSTANTIATE_TEST_SUITE_P(
    Complete, TweenCompleteTest,
    ::testing::Values(
        CompleteCase{"HalfwayTween",
                     [](Tweens& tw, float& v, auto& log) {
                       return tw.play(nullptr, Tween::value(0.f, 10.f, 1.f, [&v](float x) { v = x; })
                                                   .on_complete(rec(log, "complete")));
                     },
                     0.5f, 10.f, {"complete"}},
        CompleteCase{"TweenStillInItsDelay",
                     [](Tweens& tw, float& v, auto& log) {
                       v = 3;
                       // The kill comes during the delay, so the jump must first start the tween:
                       // it runs on_start, reads 3 as its start, and ends at 3 + 4 = 7.
                       return tw.play(nullptr, Tween::to([&v] { return v; }, [&v](float x) { v = x; }, 4.f, 1.f)
                                                   .relative()
                                                   .delay(5.f)
                                                   .on_start(rec(log, "start"))
                                                   .on_complete(rec(log, "complete")));
                     },
                     0.5f, 7.f, {"start", "complete"}},
        CompleteCase{"SequenceRunsTheCallbacksAhead",
                     [](Tweens& tw, float& v, auto& log) {
                       // After 0.25 s "first" has already run. Completing must run "second" on the
                       // way to the end and must not run "first" again.
                       return tw.play(nullptr, Sequence()
                                                   .append_callback(rec(log, "first"))
                                                   .append(Tween::value(0.f, 1.f, 1.f, [&v](float x) { v = x; }))
                                                   .append_callback(rec(log, "second"))
                                                   .append(Tween::value(1.f, 6.f, 1.f, [&v](float x) { v = x; }))
                                                   .on_complete(rec(log, "complete")));
                     },
                     0.25f, 6.f, {"first", "second", "complete"}},
        CompleteCase{"EndlessYoyoEndsItsCurrentLoop",
                     [](Tweens& tw, float& v, auto& log) {
                       // An endless tween has no final pass, so it completes the one it is in. At
                       // 1.25 s that is the second pass, which runs back, and its end is 0 and not
                       // 10.
                       return tw.play(nullptr, Tween::value(0.f, 10.f, 1.f, [&v](float x) { v = x; })
                                                   .loops(-1, LoopType::Yoyo)
                                                   .on_complete(rec(log, "complete")));
                     },
                     1.25f, 0.f, {"complete"}},
        CompleteCase{"DelayedCallRunsNow",
                     [](Tweens& tw, float& v, auto& log) {
                       return tw.delayed_call(nullptr, 3.f, [&v, &log] {
                         v = 1;
                         log.push_back("called");
                       });
                     },
                     0.5f, 1.f, {"called"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, CompletingItselfFromItsOwnCallbackFinishesOnce) {
  float v = 0;
  int completes = 0, updates = 0;
  TweenHandle h;
  h = tw.play(&owner_a, Tween::value(0.f, 10.f, 4.f, [&](float x) { v = x; })
                            .on_update([&] {
                              // The jump to the end runs on_update again from inside this kill.
                              // Testing for exactly 2 lets that third call pass without asking to
                              // complete again.
                              if (++updates == 2) h.kill(true);
                            })
                            .on_complete([&] { ++completes; }));
  // Shorter than the 4 s of the tween, so the value can reach 10 through the kill alone.
  run(3.f);
  EXPECT_FLOAT_EQ(v, 10.f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(updates, 3) << "one more update: the jump to the end";
  EXPECT_TRUE(h.is_complete());
}

TEST_F(TweenTest, KillOwnerWithCompleteFinishesEveryTweenOfTheOwner) {
  float a = 0, b = 0;
  int completes = 0;
  tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [&](float x) { a = x; }).on_complete([&] { ++completes; }));
  // Still in its delay when the owner is killed. It has to be started and brought to its end just
  // like the one already moving.
  tw.play(&owner_a, Tween::value(0.f, 2.f, 9.f, [&](float x) { b = x; }).delay(1.f).on_complete([&] { ++completes; }));
  tw.tick(kQuarter, kQuarter);
  tw.kill_owner(&owner_a, true);
  EXPECT_FLOAT_EQ(a, 1.f);
  EXPECT_FLOAT_EQ(b, 2.f);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(tw.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Handles and faults

TEST_F(TweenTest, PauseFreezesATweenAndResumeContinuesFromThere) {
  float v = 0;
  auto h = tw.play(nullptr, Tween::value(0.f, 1.f, 1.f, [&](float x) { v = x; }).ease(Ease::Linear));
  tw.tick(kQuarter, kQuarter);
  h.pause();
  EXPECT_FALSE(h.is_playing());
  EXPECT_TRUE(h.is_alive());
  // Four ticks that would finish the tween if it were running. The paused time is dropped and not
  // caught up on resume, so the next tick brings the value from 0.25 to 0.5.
  run(1.f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  h.resume();
  tw.tick(kQuarter, kQuarter);
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(TweenHandles, EmptyAndOrphanedHandlesDoNothing) {
  TweenHandle empty;
  empty.kill(true);
  empty.pause();
  empty.resume();
  EXPECT_FALSE(empty.is_playing());
  EXPECT_FALSE(empty.is_complete());

  bool called = false;
  TweenHandle orphan;
  {
    // The inner scope destroys the manager while the handle lives on. The delayed call is lost
    // with it: completing it through the handle afterwards must not run it.
    Tweens local;
    orphan = local.delayed_call(nullptr, 1.f, [&] { called = true; });
    EXPECT_TRUE(orphan.is_alive());
  }
  orphan.kill(true);  // the manager is gone: must not touch it
  EXPECT_FALSE(orphan.is_alive());
  EXPECT_FALSE(called);
}

TEST_F(TweenTest, AThrowingCallbackStopsOnlyItsTweenAndIsLogged) {
  int other = 0;
  // The exception is thrown in the first tick and must not escape from it. Both tweens have the
  // same owner, which shows that the fault ends the one tween and not everything its owner plays.
  auto bad = tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [](float) { throw std::runtime_error("broken setter"); }));
  tw.play(&owner_a, Tween::value(0.f, 1.f, 1.f, [&](float) { ++other; }));
  run(1.f);
  EXPECT_FALSE(bad.is_alive());
  EXPECT_EQ(other, 4);
  EXPECT_TRUE(log::captured_contains("broken setter"));
}

TEST_F(TweenTest, TickFromInsideACallbackIsRefused) {
  int updates = 0;
  tw.play(nullptr, Tween::value(0.f, 1.f, 1.f, [](float) {}).on_update([&] {
    ++updates;
    // If this nested tick were carried out, it would move the same tween and enter this callback
    // again; the count of 1 below shows that it returns without doing so.
    tw.tick(kQuarter, kQuarter);
  }));
  tw.tick(kQuarter, kQuarter);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(log::captured_contains("inside a tween callback"));
}

// ---------------------------------------------------------------------------------------------
// Punch and shake

TEST_F(TweenTest, PunchAndShakeSwingWithinStrengthAndSettleOnTheStart) {
  struct Case {
    const char* name;
    std::function<Tween(float& v)> make;
  };
  const Case cases[] = {
      {"punch", [](float& v) { return Tween::punch([&v] { return v; }, [&v](float x) { v = x; }, 12.f, 1.f, 6); }},
      {"shake", [](float& v) { return Tween::shake([&v] { return v; }, [&v](float x) { v = x; }, 12.f, 1.f, 8, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A start far from 0 shows that the swing is around the value found there, and that the tween
    // returns to that value.
    float v = 100;
    float most = 0;
    tw.play(nullptr, c.make(v).on_update([&] { most = std::max(most, std::fabs(v - 100.f)); }));
    // Sixty-four steps that are exact in binary: fine enough to see the swings, and they add up to
    // exactly 1 s, so the last tick lands on the end.
    run(1.f, 1.f / 64.f);
    EXPECT_FLOAT_EQ(v, 100.f);
    // The lower bound rules out a tween that hardly moves. The upper one is the strength of 12
    // with a small margin for rounding in values near 100.
    EXPECT_GT(most, 3.f);
    EXPECT_LE(most, 12.f + 1e-3f);
  }

  auto trace = [&](uint32_t seed) {
    Vec2 p{5, 5};
    std::vector<float> xs;
    tw.play(nullptr, Tween::shake([&] { return p; }, [&](Vec2 x) { p = x; xs.push_back(x.x); }, Vec2{4, 4}, 0.5f, 10, seed));
    // Runs the full 0.5 s, so the tween has finished and left the manager before p and xs, which
    // it holds by reference, go out of scope.
    run(0.5f, 1.f / 32.f);
    return xs;
  };
  // Each call begins again from {5, 5} with the same frame times, so the seed is the one thing
  // that can make two traces differ.
  EXPECT_EQ(trace(3), trace(3)) << "the same seed shakes the same way";
  EXPECT_NE(trace(3), trace(4));
}

}  // namespace
}  // namespace engine
