// Animation clips from JSON: malformed files are reported with the file and the place, samples
// follow keys and easings (looping or clamped), events are reported once per pass across loop
// wraps, and the shipped clips load.
#include "engine/anim/clip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and an emptied log capture, so a message logged by an earlier test
// cannot satisfy a check in a later one.
class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_capture(true);
    log::clear_captured();
    // A parameterised test's name holds a "/": one folder level, so that TearDown removes it all.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id keeps two test processes that run the same test at once out of each other's
    // files, and the test name does the same for the tests within one process.
    dir_ = fs::temp_directory_path() / ("mz_clip_" + std::to_string(::getpid()) + "_" + name);
    // A process that was stopped before TearDown leaves its folder behind, and process ids are
    // reused, so old content is cleared before the folder is made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    log::set_capture(false);
    // With an error code, remove_all reports a failed removal through ec instead of throwing; the
    // result is ignored, so cleanup does not fail a test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path write(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before a test loads it. Binary mode keeps each "\n" as one byte on every
    // platform.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  fs::path dir_;
};

// ---------------------------------------------------------------------------------------------
// Bad files

struct BadClip {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold nothing but
  // letters, digits and underscores.
  const char* name;
  const char* json;
  std::vector<const char*> message;  // fragments the message must hold
};

class BadClipTest : public ClipTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(BadClipTest, IsRejectedWithTheFileAndThePlace) {
  const BadClip& c = GetParam();
  std::string error;
  // The text is passed in directly and the test creates no file at this path; the path is there to
  // be quoted at the front of the message.
  auto clip = AnimationClip::parse(c.json, "content/anim/bad.json", &error);
  EXPECT_FALSE(clip.has_value());
  // Searching backwards from position 0 can match nowhere but at the very start, so this is a
  // "starts with" check. A plain find would also accept the path in the middle of the message.
  EXPECT_EQ(error.rfind("content/anim/bad.json: ", 0), 0u) << error;
  for (const char* fragment : c.message) EXPECT_NE(error.find(fragment), std::string::npos) << error;
  EXPECT_TRUE(log::captured_contains(error)) << "bad content is reported in the log as well";
}

// A valid track to build broken files around.
#define TRACK(prop, keys) R"({"property": ")" prop R"(", "keys": )" keys "}"
// The pieces are adjacent string literals that the compiler joins, so the arguments must be
// literals too. CLIP("3") becomes {"length": 1, "tracks": [3]}. The length is fixed at 1, which is
// why a key at 1.5 lies outside the clip.
#define CLIP(tracks) R"({"length": 1, "tracks": [)" tracks "]}"

// Places are written as paths from the root with indices counted from 0: "/tracks/0/keys/1/time"
// is the time of the second key of the first track, and "/" alone is the root. A missing member is
// reported at the object that lacks it, a bad or unknown one at the member itself. KeyTimesGoBack
// gives both keys the time 0.5, so equal times are refused as well as falling ones. RepeatedTrack
// has two "x" tracks with no path, and the second is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Malformed, BadClipTest,
    ::testing::Values(
        BadClip{"NotJson", R"({"length": 1,)", {"not valid JSON", "line 1"}},
        BadClip{"Empty", "", {"not valid JSON"}},
        BadClip{"RootNotObject", "[]", {"/: expected an object, found an array"}},
        BadClip{"MissingLength", R"({"tracks": []})", {"/: missing \"length\""}},
        BadClip{"LengthText", R"({"length": "1", "tracks": []})", {"/length: expected a number, found a string"}},
        BadClip{"LengthZero", R"({"length": 0, "tracks": []})", {"/length", "more than 0"}},
        BadClip{"LoopNotBool", R"({"length": 1, "loop": 1, "tracks": []})", {"/loop: expected true or false"}},
        BadClip{"MissingTracks", R"({"length": 1})", {"/: missing \"tracks\""}},
        BadClip{"TracksNotArray", R"({"length": 1, "tracks": {}})", {"/tracks: expected an array"}},
        BadClip{"MisspeltMember", R"({"length": 1, "lenght": 2, "tracks": []})", {"/lenght", "unknown member"}},
        BadClip{"TrackNotObject", CLIP("3"), {"/tracks/0: expected an object"}},
        BadClip{"UnknownProperty", CLIP(TRACK("opacity", R"([{"time": 0, "value": 1}])")),
                {"/tracks/0/property", "\"opacity\"", "alpha"}},
        BadClip{"NoKeys", CLIP(TRACK("alpha", "[]")), {"/tracks/0/keys: a track needs at least one key"}},
        BadClip{"KeyMissingValue", CLIP(TRACK("alpha", R"([{"time": 0}])")), {"/tracks/0/keys/0: missing \"value\""}},
        BadClip{"KeyMisspeltValue", CLIP(TRACK("alpha", R"([{"time": 0, "valeu": 1}])")),
                {"/tracks/0/keys/0/valeu", "unknown member"}},
        BadClip{"KeyTimeOutside", CLIP(TRACK("alpha", R"([{"time": 0, "value": 1}, {"time": 1.5, "value": 0}])")),
                {"/tracks/0/keys/1/time", "outside the clip"}},
        BadClip{"KeyTimesGoBack", CLIP(TRACK("alpha", R"([{"time": 0.5, "value": 1}, {"time": 0.5, "value": 0}])")),
                {"/tracks/0/keys/1/time: key times must increase"}},
        BadClip{"AlphaAsText", CLIP(TRACK("alpha", R"([{"time": 0, "value": "1"}])")),
                {"/tracks/0/keys/0/value: expected a number, found a string"}},
        BadClip{"ColourBadHex", CLIP(TRACK("color", R"([{"time": 0, "value": "#12"}])")),
                {"/tracks/0/keys/0/value", "#12"}},
        BadClip{"ColourComponentAboveOne", CLIP(TRACK("color", R"([{"time": 0, "value": [1, 2, 0]}])")),
                {"/tracks/0/keys/0/value/1", "0..1"}},
        BadClip{"PositionOneNumber", CLIP(TRACK("position", R"([{"time": 0, "value": [1]}])")),
                {"/tracks/0/keys/0/value", "[x, y]"}},
        BadClip{"ActiveAsNumber", CLIP(TRACK("active", R"([{"time": 0, "value": 1}])")),
                {"/tracks/0/keys/0/value", "true or false"}},
        BadClip{"UnknownEase", CLIP(TRACK("x", R"([{"time": 0, "value": 1, "ease": "Bouncy"}])")),
                {"/tracks/0/keys/0/ease", "\"Bouncy\""}},
        BadClip{"EmptyPathPart", CLIP(R"({"path": "Panel//Icon", "property": "x", "keys": [{"time": 0, "value": 0}]})"),
                {"/tracks/0/path", "Panel//Icon"}},
        BadClip{"RepeatedTrack",
                CLIP(TRACK("x", R"([{"time": 0, "value": 0}])") "," TRACK("x", R"([{"time": 0, "value": 1}])")),
                {"/tracks/1", "repeats /tracks/0"}},
        BadClip{"EventTimeOutside", R"({"length": 1, "tracks": [], "events": [{"time": 2, "method": "M"}]})",
                {"/events/0/time", "outside the clip"}},
        BadClip{"EventWithoutMethod", R"({"length": 1, "tracks": [], "events": [{"time": 0}]})",
                {"/events/0: missing \"method\""}},
        BadClip{"EventEmptyMethod", R"({"length": 1, "tracks": [], "events": [{"time": 0, "method": ""}]})",
                {"/events/0/method", "empty"}}),
    [](const auto& info) { return std::string(info.param.name); });

#undef TRACK
#undef CLIP

// These failures need a real path on disk: a file that is absent, a folder in place of a file, and
// a file whose text does not parse. In the first and last the message must hold the full path that
// was given to load.
TEST_F(ClipTest, UnreadableFilesAreReportedByPath) {
  std::string error;
  EXPECT_FALSE(AnimationClip::load(dir_ / "absent.json", &error));
  EXPECT_NE(error.find((dir_ / "absent.json").string()), std::string::npos) << error;
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;

  EXPECT_FALSE(AnimationClip::load(dir_, &error)) << "a folder is not a clip";
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

  // The stray "]" stands on the fourth line of this text, counted from 1, and that is the line the
  // message must give.
  const fs::path broken = write("broken.json", "{\n  \"length\": 1,\n  \"tracks\": [\n    {]\n}");
  EXPECT_FALSE(AnimationClip::load(broken, &error));
  EXPECT_NE(error.find(broken.string() + ": not valid JSON"), std::string::npos) << error;
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// Sampling

std::string sampling_clip(bool loop) {
  // The order of the tracks matters, because the test reads the samples by index. An ease belongs
  // to the stretch that leaves its key: "OutQuad" on the key at 1 shapes x from 1 to 2, while 0 to
  // 1 stays linear. The position track has no key at either end of the clip, so times before 0.5
  // and after 1.5 are covered too, and the colour keys use both notations, hex text and an array.
  return std::string(R"({"length": 2, "loop": )") + (loop ? "true" : "false") + R"(, "tracks": [
    {"property": "x", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 10, "ease": "OutQuad"},
                               {"time": 2, "value": 20}]},
    {"path": "Panel/Icon", "property": "color",
     "keys": [{"time": 0, "value": "#00000000"}, {"time": 2, "value": [1, 1, 1, 1]}]},
    {"property": "active", "keys": [{"time": 0, "value": true}, {"time": 1, "value": false}]},
    {"path": "Panel", "property": "position",
     "keys": [{"time": 0.5, "value": [0, 0], "ease": "Step"}, {"time": 1.5, "value": [4, 8]}]}
  ]})";
}

struct SampleCase {
  const char* name;
  bool loop;
  float time;
  float x;
  // Expected for the alpha component as well: both run from 0 to 1 over the clip, so one number
  // serves for the two.
  float red;
  bool active;
  Vec2 position;
};

class ClipSampleTest : public ClipTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(ClipSampleTest, TracksFollowTheirKeys) {
  const SampleCase& c = GetParam();
  auto clip = AnimationClip::parse(sampling_clip(c.loop), "sampling.json");
  ASSERT_TRUE(clip);
  const auto s = clip->sample(c.time);
  // A fatal check, because the lines below index the four samples without looking at the size
  // again.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].path, "");
  EXPECT_EQ(s[0].property, AnimProperty::X);
  // std::get throws when the variant holds another type, so each of these reads also checks that
  // the track gave the right kind of value.
  EXPECT_NEAR(std::get<float>(s[0].value), c.x, 1e-4);
  EXPECT_EQ(s[1].path, "Panel/Icon");
  EXPECT_NEAR(std::get<Color>(s[1].value).r, c.red, 1e-4);
  EXPECT_NEAR(std::get<Color>(s[1].value).a, c.red, 1e-4) << "every component is interpolated";
  EXPECT_EQ(std::get<bool>(s[2].value), c.active);
  // Compared exactly, since a stepped track yields one key's value or the other's and nothing
  // between them.
  EXPECT_EQ(std::get<Vec2>(s[3].value), c.position);
}

// At 1.5, x is halfway from its key at 1 to its key at 2; OutQuad turns 0.5 into 0.75, giving 10 +
// 10 * 0.75 = 17.5, while the linear colour is at 1.5 / 2 = 0.75. At 1.49 position still holds {0,
// 0}, because a key takes effect exactly at its own time. A looping clip sampled at its length of
// 2 is back at the start, whereas a clamped one keeps its end values. At 4.5 two passes of 2 s are
// over, so the sample is the one at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Times, ClipSampleTest,
    ::testing::Values(SampleCase{"Start", false, 0.f, 0.f, 0.f, true, {0, 0}},
                      SampleCase{"LinearMidway", false, 0.5f, 5.f, 0.25f, true, {0, 0}},
                      SampleCase{"OnAKey", false, 1.f, 10.f, 0.5f, false, {0, 0}},
                      SampleCase{"EasedMidway", false, 1.5f, 17.5f, 0.75f, false, {4, 8}},
                      SampleCase{"StepHoldsUntilTheNextKey", false, 1.49f, 10.f + 10.f * (1.f - 0.51f * 0.51f),
                                 0.745f, false, {0, 0}},
                      SampleCase{"ClampedAfterTheEnd", false, 3.f, 20.f, 1.f, false, {4, 8}},
                      SampleCase{"NegativeTimeIsTheStart", false, -1.f, 0.f, 0.f, true, {0, 0}},
                      SampleCase{"LoopWrapsToTheStart", true, 2.f, 0.f, 0.f, true, {0, 0}},
                      SampleCase{"LoopSecondPass", true, 4.5f, 5.f, 0.25f, true, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Events

struct EventCase {
  const char* name;
  bool loop;
  // Play times count on across passes and are not wrapped to the clip: 7.9 to 8.1 on a clip of
  // length 1 spans the end of the eighth pass and the start of the ninth.
  float t0, t1;
  std::vector<std::string> expected;
};

class ClipEventTest : public ClipTest, public ::testing::WithParamInterface<EventCase> {};

// With events at both 0 and the full length, a looping clip has two events at the same play time
// at each wrap: "End" of the pass that closes, then "Start" of the next.
std::string event_clip(bool loop) {
  // Listed out of order on purpose: events are reported by time.
  return std::string(R"({"length": 1, "loop": )") + (loop ? "true" : "false") + R"(, "tracks": [],
    "events": [{"time": 0.5, "method": "Mid"}, {"time": 0, "method": "Start"}, {"time": 1, "method": "End"}]})";
}

TEST_P(ClipEventTest, EventsCrossedBetweenTwoPlayTimes) {
  const EventCase& c = GetParam();
  auto clip = AnimationClip::parse(event_clip(c.loop), "events.json");
  ASSERT_TRUE(clip);
  std::vector<std::string> got;
  for (const auto& e : clip->events_between(c.t0, c.t1)) got.push_back(e.method);
  // Whole lists are compared, so a wrong order, a repeated event or a missing one fails.
  EXPECT_EQ(got, c.expected);
}

// A query includes t0 and leaves out t1: "Mid" at 0.5 belongs to 0.5..0.75 and not to 0.25..0.5. A
// one-shot clip makes an exception at its end, where no later frame would pick up the event:
// 0.75..1 reports "End", and 1..1.5 then reports nothing. From 0.75 to 2.75 a looping clip passes
// 1, 1.5, 2 and 2.5, which gives End, Start, Mid, End, Start, Mid.
INSTANTIATE_TEST_SUITE_P(
    Crossings, ClipEventTest,
    ::testing::Values(EventCase{"FirstFrameHasTheStartEvent", true, 0.f, 0.25f, {"Start"}},
                      EventCase{"NothingBetweenEvents", true, 0.25f, 0.5f, {}},
                      EventCase{"AnEventAtTheFrameStart", true, 0.5f, 0.75f, {"Mid"}},
                      EventCase{"LoopWrapGivesEndThenStart", true, 0.75f, 1.25f, {"End", "Start"}},
                      EventCase{"TwoWrapsInOneQuery", true, 0.75f, 2.75f, {"End", "Start", "Mid", "End", "Start", "Mid"}},
                      EventCase{"LaterPassesWrapToo", true, 7.9f, 8.1f, {"End", "Start"}},
                      EventCase{"NoTimePassed", true, 0.5f, 0.5f, {}},
                      EventCase{"OnceEndReachesTheLastEvent", false, 0.75f, 1.f, {"End"}},
                      EventCase{"OnceOvershootingTheEnd", false, 0.75f, 1.5f, {"End"}},
                      EventCase{"OnceAfterTheEndNothing", false, 1.f, 1.5f, {}},
                      EventCase{"OnceWholeClip", false, 0.f, 5.f, {"Start", "Mid", "End"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipTest, FrameByFrameQueriesReportEachEventOncePerPass) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    auto clip = AnimationClip::parse(event_clip(loop), "events.json");
    ASSERT_TRUE(clip);
    std::vector<std::string> frames;
    // The step 0.125 is exact in binary, so the end of one query is the start of the next, with no
    // gap or overlap. The last query stops at 3 without including it, so the looping list ends
    // with the "Mid" at 2.5 and the third "End" is not due yet.
    for (float t = 0; t < 3.f; t += 0.125f)
      for (const auto& e : clip->events_between(t, t + 0.125f)) frames.push_back(e.method);
    const std::vector<std::string> expected =
        loop ? std::vector<std::string>{"Start", "Mid", "End", "Start", "Mid", "End", "Start", "Mid"}
             : std::vector<std::string>{"Start", "Mid", "End"};
    EXPECT_EQ(frames, expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The library and the shipped clips

TEST_F(ClipTest, LibraryLoadsEachClipOnceAndReportsABadOneOnce) {
  write("good.json", R"({"length": 0.5, "tracks": [{"property": "alpha", "keys": [{"time": 0, "value": 1}]}]})");
  write("bad.json", R"({"length": 0.5})");
  ClipLibrary lib(dir_);

  const AnimationClip* good = lib.find("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->name(), "good");
  // The same pointer must come back, which shows that the second request reuses the clip already
  // loaded.
  EXPECT_EQ(lib.find("good"), good);

  EXPECT_EQ(lib.find("bad"), nullptr);
  EXPECT_TRUE(log::captured_contains("bad.json: /: missing \"tracks\""));
  // The first report is cleared here, so that an empty log after the next request proves it stayed
  // silent.
  log::clear_captured();
  EXPECT_EQ(lib.find("bad"), nullptr);
  EXPECT_TRUE(log::captured().empty()) << "a bad clip is reported once, not every time it is asked for";

  EXPECT_EQ(lib.find("absent"), nullptr);
  EXPECT_TRUE(log::captured_contains("animation clip \"absent\" not found"));
  EXPECT_EQ(lib.find("../good"), nullptr) << "names cannot leave the clip folder";
}

TEST_F(ClipTest, ShippedClipsLoadAndComeToRest) {
  ClipLibrary lib;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(ClipLibrary::default_folder())) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    std::string error;
    auto clip = AnimationClip::load(entry.path(), &error);
    // A fatal check, because the clip is dereferenced below; the first file that fails to load
    // ends the test with its own message.
    ASSERT_TRUE(clip) << error;
    // A looping clip sampled at its length wraps to its start, so it has no resting pose to check.
    if (clip->loop()) continue;
    // A one-shot clip leaves the object as it found it at rest: full size, opaque, unrotated.
    for (const ClipSample& s : clip->sample(clip->length())) {
      SCOPED_TRACE(clip->name() + " " + std::string(property_name(s.property)));
      if (s.property == AnimProperty::Rotation) {
        EXPECT_FLOAT_EQ(std::get<float>(s.value), 0.f);
      }
      if (s.property == AnimProperty::Scale || s.property == AnimProperty::Alpha) {
        EXPECT_FLOAT_EQ(std::get<float>(s.value), 1.f);
      }
    }
  }
  // An empty folder would pass the loop above without testing anything.
  EXPECT_GT(count, 0);
  // These names are looked up without the extension; renaming or removing one of the files fails
  // here.
  for (const char* name : {"shake", "pop_in", "blink"}) EXPECT_NE(lib.find(name), nullptr) << name;
}

}  // namespace
}  // namespace engine
