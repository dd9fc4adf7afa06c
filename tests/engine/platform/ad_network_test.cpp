// The simulated ad network: callbacks come on its own thread; the settings drive every outcome
// of a load and a show; a presentation reaches the presenter only through the main-thread
// queue; the reward follows the countdown, never an early close; bad keys and bad settings
// files are refused with a message and change nothing.
#include "engine/core/main_thread.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/runner.hpp"
#include "support/engine_fixture.hpp"

#include <fstream>
#include <mutex>
#include <thread>

namespace engine {
namespace {

// 86 characters from the allowed set, the form that valid_sdk_key accepts.
const std::string kKey(86, 'a');

// Everything the network tells a listener, with the thread it was told on.
struct Journal {
  // The network's thread writes the events while the test's thread takes them, so both go through
  // this lock.
  std::mutex m;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  void note(const std::string& e) {
    std::lock_guard l(m);
    events.push_back(e);
    threads.push_back(std::this_thread::get_id());
  }
  // Empties events, so each call returns only what came since the last one. The threads list is
  // kept, so a test can still look at it afterwards.
  std::vector<std::string> take() {
    std::lock_guard l(m);
    auto out = events;
    events.clear();
    return out;
  }
};

// The callbacks hold j by reference, so the journal must live as long as the listener can be
// called. Each event becomes one string, such as "hidden u rewarded", so a test can compare a
// whole sequence at once.
AdListener listen(Journal& j) {
  AdListener l;
  l.loaded = [&j](const std::string& u) { j.note("loaded " + u); };
  l.load_failed = [&j](const std::string& u, int c) { j.note("load_failed " + u + " " + std::to_string(c)); };
  l.display_failed = [&j](const std::string& u, int c) { j.note("display_failed " + u + " " + std::to_string(c)); };
  l.displayed = [&j](const std::string& u) { j.note("displayed " + u); };
  l.clicked = [&j](const std::string& u) { j.note("clicked " + u); };
  l.hidden = [&j](const std::string& u, bool r) { j.note("hidden " + u + (r ? " rewarded" : " unrewarded")); };
  l.reward_received = [&j](const std::string& u) { j.note("reward " + u); };
  return l;
}

class AdNetworkTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The network is one instance for the whole process, so each test begins by dropping what the
    // last one left.
    net().reset();
    AdNetwork::Settings s;
    s.load_delay = 0;
    net().configure(s);
    net().set_listener(AdFormat::Rewarded, listen(rewarded));
    net().set_listener(AdFormat::Interstitial, listen(inter));
    net().set_presenter([this](const AdPresentation& p) {
      presented.push_back(p);
      presenter_thread = std::this_thread::get_id();
    });
  }
  void TearDown() override {
    // The listeners and the presenter point into this fixture, so the network is reset while its
    // members still exist.
    net().reset();
    EngineFixture::TearDown();
  }
  static AdNetwork& net() { return AdNetwork::instance(); }
  void init() {
    net().initialize(kKey);
    ASSERT_TRUE(net().wait_idle());
    ASSERT_TRUE(net().initialized());
  }
  // Waits for the network, then lets the main thread take what was posted to it.
  void settle() {
    // The first wait lets the network post its presentation, the drain runs the presenter here,
    // and the second wait lets callbacks caused by presenting, such as displayed, arrive.
    ASSERT_TRUE(net().wait_idle());
    MainThreadQueue::instance().drain();
    ASSERT_TRUE(net().wait_idle());
  }
  // Needs an initialised network and settings under which a load succeeds. The loaded event stays
  // in the journal, so tests that compare later events take it out first.
  void load_ready(AdFormat f, const std::string& unit) {
    net().load(f, unit);
    ASSERT_TRUE(net().wait_idle());
    ASSERT_TRUE(net().is_ready(f, unit));
  }
  Journal rewarded, inter;
  std::vector<AdPresentation> presented;
  std::thread::id presenter_thread;
};

TEST_F(AdNetworkTest, CallbacksComeOnTheNetworksOwnThread) {
  bool init_on_other_thread = false;
  const auto main_id = std::this_thread::get_id();
  net().initialize(kKey, [&] { init_on_other_thread = std::this_thread::get_id() != main_id; });
  // The flag is written on the other thread, so it is read only after this wait.
  ASSERT_TRUE(net().wait_idle());
  EXPECT_TRUE(init_on_other_thread);
  load_ready(AdFormat::Rewarded, "r1");
  ASSERT_EQ(rewarded.take(), std::vector<std::string>{"loaded r1"});
  EXPECT_NE(rewarded.threads.back(), main_id);
}

TEST_F(AdNetworkTest, LoadOutcomes) {
  // The expected text holds the unit between two spaces, so an empty unit leaves two spaces in a
  // row before the code.
  struct Case {
    const char* what;
    bool initialise;
    double fill;
    std::string unit;
    std::string expected;
  } cases[] = {
      {"filled", true, 1.0, "u", "loaded u"},
      {"no fill", true, 0.0, "u", "load_failed u " + std::to_string(ad_error::kNoFill)},
      {"before initialising", false, 1.0, "u", "load_failed u " + std::to_string(ad_error::kNotInitialized)},
      {"without a unit id", true, 1.0, "", "load_failed  " + std::to_string(ad_error::kBadUnitId)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    net().reset();
    AdNetwork::Settings s;
    s.load_delay = 0;
    s.fill = c.fill;
    net().configure(s);
    net().set_listener(AdFormat::Interstitial, listen(inter));
    // Skipped for one case, so that its load meets a network that was never initialised.
    if (c.initialise) init();
    net().load(AdFormat::Interstitial, c.unit);
    ASSERT_TRUE(net().wait_idle());
    EXPECT_EQ(inter.take(), std::vector<std::string>{c.expected});
    // The state must agree with the callback: only "loaded u" starts with "loaded", while
    // "load_failed" does not.
    EXPECT_EQ(net().is_ready(AdFormat::Interstitial, c.unit), c.expected.starts_with("loaded"));
  }
}

TEST_F(AdNetworkTest, ALoadTakesItsDelayAndAResetDropsIt) {
  init();
  AdNetwork::Settings s = net().settings();
  s.load_delay = 0.15f;
  net().configure(s);
  net().load(AdFormat::Rewarded, "slow");
  // The load needs 0.15 s, so asked at once it cannot be ready yet.
  EXPECT_FALSE(net().is_ready(AdFormat::Rewarded, "slow"));
  ASSERT_TRUE(net().wait_idle());
  EXPECT_TRUE(net().is_ready(AdFormat::Rewarded, "slow"));
  EXPECT_EQ(rewarded.take(), std::vector<std::string>{"loaded slow"});

  // Far longer than the 200 ms wait below: if the reset left the load queued, that wait would run
  // out and return false.
  s.load_delay = 30.f;
  net().configure(s);
  net().load(AdFormat::Rewarded, "never");
  net().reset();  // drops the queued load: no callback, and nothing left to wait for
  EXPECT_TRUE(net().wait_idle(std::chrono::milliseconds(200)));
  EXPECT_TRUE(rewarded.take().empty());
}

// A headless run's frames stand still while it waits for outstanding work, so the delays pass on
// the network's own clock: the loads come in the order and spacing their delays give, the wait
// ends long before its wall-time bound, and afterwards delays take wall time again.
TEST_F(AdNetworkTest, AHeadlessWaitRunsDelayedLoadsInOrderWithoutWaitingThemOut) {
  init();
  AdNetwork::Settings s = net().settings();
  // Each load keeps the delay set when it was asked for. The first is due after 60 s and the
  // second after 40 s, so the one asked for last finishes first.
  s.load_delay = 60.f;
  net().configure(s);
  net().load(AdFormat::Rewarded, "later");
  s.load_delay = 40.f;
  net().configure(s);
  net().load(AdFormat::Rewarded, "sooner");
  wait_for_background_work();
  EXPECT_EQ(rewarded.take(), (std::vector<std::string>{"loaded sooner", "loaded later"}));
  EXPECT_TRUE(net().is_ready(AdFormat::Rewarded, "later"));
  MainThreadQueue::instance().drain();

  net().load(AdFormat::Rewarded, "real time");
  // The delay is still 40 s, so on wall time 100 ms cannot be enough. If the network's own clock
  // still ran ahead, this wait would succeed.
  EXPECT_FALSE(net().wait_idle(std::chrono::milliseconds(100)));
  EXPECT_TRUE(rewarded.take().empty());
}

TEST_F(AdNetworkTest, ShowFailures) {
  struct Case {
    const char* what;
    bool loaded;
    double failure_rate;
    bool presenter;
    int code;
  } cases[] = {
      {"nothing loaded", false, 0, true, ad_error::kNotReady},
      {"display failure", true, 1, true, ad_error::kDisplayFailed},
      {"nobody to present it", true, 0, false, ad_error::kNoPresenter},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Also drops the presenter that SetUp installed, which the case with nobody to present the ad
    // depends on.
    net().reset();
    AdNetwork::Settings s;
    s.load_delay = 0;
    s.failure_rate = c.failure_rate;
    net().configure(s);
    net().set_listener(AdFormat::Rewarded, listen(rewarded));
    if (c.presenter) net().set_presenter([this](const AdPresentation& p) { presented.push_back(p); });
    init();
    if (c.loaded) load_ready(AdFormat::Rewarded, "u");
    // Throws away the "loaded u" of the set-up, so the comparison below sees only what the show
    // caused.
    rewarded.take();
    net().show(AdFormat::Rewarded, "u");
    settle();
    EXPECT_EQ(rewarded.take(), std::vector<std::string>{"display_failed u " + std::to_string(c.code)});
    EXPECT_TRUE(presented.empty());
    EXPECT_FALSE(net().is_ready(AdFormat::Rewarded, "u")) << "a failed show uses the ad up";
  }
}

TEST_F(AdNetworkTest, APresentationReachesThePresenterOnlyOnTheMainThread) {
  init();
  load_ready(AdFormat::Rewarded, "u");
  rewarded.take();
  net().show(AdFormat::Rewarded, "u");
  ASSERT_TRUE(net().wait_idle());
  EXPECT_TRUE(presented.empty()) << "the network's thread never presents by itself";
  EXPECT_TRUE(rewarded.take().empty()) << "displayed comes once the ad is on screen";
  // The presentation is waiting in the queue by now. At least one is asked for, not exactly one,
  // since other work may be queued too.
  EXPECT_GE(MainThreadQueue::instance().pending(), 1u);
  MainThreadQueue::instance().drain();
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presenter_thread, std::this_thread::get_id());
  EXPECT_EQ(presented[0].format, AdFormat::Rewarded);
  // This test leaves the countdown setting alone, so 5 s is what the defaults give.
  EXPECT_EQ(presented[0].countdown, 5.f);
  ASSERT_TRUE(net().wait_idle());
  EXPECT_EQ(rewarded.take(), std::vector<std::string>{"displayed u"});
  // The ad counts as showing until it is reported closed, yet it is already used up, so the unit
  // is no longer ready.
  EXPECT_EQ(net().showing(), 1);
  EXPECT_FALSE(net().is_ready(AdFormat::Rewarded, "u"));
}

TEST_F(AdNetworkTest, TheRewardFollowsTheCountdownNeverAnEarlyClose) {
  // A reward needs both the rewarded format and a finished countdown; lacking either, the ad ends
  // as "unrewarded". With reward_after_close the same two events come in the other order, and
  // hidden already says "rewarded" before the reward arrives.
  struct Case {
    const char* what;
    AdFormat format;
    bool watched;
    bool reward_after_close;
    std::vector<std::string> expected;
  } cases[] = {
      {"rewarded, watched", AdFormat::Rewarded, true, false, {"clicked u", "reward u", "hidden u rewarded"}},
      {"rewarded, watched, reward after close", AdFormat::Rewarded, true, true, {"clicked u", "hidden u rewarded", "reward u"}},
      {"rewarded, closed early", AdFormat::Rewarded, false, false, {"clicked u", "hidden u unrewarded"}},
      {"interstitial, watched", AdFormat::Interstitial, true, false, {"clicked u", "hidden u unrewarded"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    net().reset();
    AdNetwork::Settings s;
    s.load_delay = 0;
    s.reward_after_close = c.reward_after_close;
    net().configure(s);
    // The listener refers to this local, so the round waits for the network before j goes out of
    // scope.
    Journal j;
    net().set_listener(c.format, listen(j));
    presented.clear();
    net().set_presenter([this](const AdPresentation& p) { presented.push_back(p); });
    init();
    load_ready(c.format, "u");
    net().show(c.format, "u");
    settle();
    ASSERT_EQ(presented.size(), 1u);
    // Drops "loaded u" and "displayed u", leaving only the events caused by the reports below.
    j.take();
    const int id = presented[0].id;
    net().report_clicked(id);
    // Waiting after each report lets its callbacks finish before the next, which keeps the order
    // of events fixed.
    ASSERT_TRUE(net().wait_idle());
    if (c.watched) net().report_countdown_done(id);
    ASSERT_TRUE(net().wait_idle());
    net().report_closed(id);
    net().report_closed(id);  // a second close of the same ad is nothing
    ASSERT_TRUE(net().wait_idle());
    EXPECT_EQ(j.take(), c.expected);
    EXPECT_EQ(net().showing(), 0);
  }
}

TEST_F(AdNetworkTest, SdkKeys) {
  // The length must be exactly 86: 40 + 40 + 6 in the second case, which also shows that digits,
  // capitals, "-" and "_" are allowed. 85 letters and a "+" have the right length but a character
  // outside the set.
  struct Case {
    std::string key;
    bool valid;
  } cases[] = {
      {std::string(86, 'a'), true},
      {std::string(40, 'A') + std::string(40, '9') + "-_-_-_", true},
      {std::string(85, 'a'), false},
      {std::string(87, 'a'), false},
      {std::string(85, 'a') + "+", false},
      {"", false},
  };
  for (auto& c : cases) EXPECT_EQ(AdNetwork::valid_sdk_key(c.key), c.valid) << c.key;

  net().initialize(std::string(85, 'a'));
  ASSERT_TRUE(net().wait_idle());
  EXPECT_FALSE(net().initialized());
  EXPECT_TRUE(logged("the SDK key is not valid (85 characters"));
  EXPECT_FALSE(logged(std::string(85, 'a'))) << "the key itself is never logged";
}

TEST_F(AdNetworkTest, SettingsFiles) {
  const auto file = data_dir / "ad_network.json";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is loaded.
  auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary) << text; };

  EXPECT_FALSE(net().load_settings_file(data_dir / "missing.json"));

  write(R"({"fill": 0.25, "load_delay": 0, "failure_rate": 1, "rewarded_seconds": 2, "reward_after_close": true, "seed": 7})");
  ASSERT_TRUE(net().load_settings_file(file));
  AdNetwork::Settings s = net().settings();
  // 0.25 has an exact binary form, so plain equality works here.
  EXPECT_EQ(s.fill, 0.25);
  EXPECT_EQ(s.failure_rate, 1.0);
  EXPECT_EQ(s.rewarded_seconds, 2.f);
  EXPECT_TRUE(s.reward_after_close);
  EXPECT_EQ(s.seed, 7u);

  // Two of these texts carry a valid fill of 0.5 before the fault. The fill must still be the 0.25
  // of the good file afterwards, which shows that settings are not taken over piece by piece.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {R"({"fill": 0.5,)", "not valid JSON"},
      {R"([1, 2])", "expected a JSON object"},
      {R"({"fill": 1.5})", "\"fill\" must be a number from 0 to 1"},
      {R"({"load_delay": -1})", "\"load_delay\" must be a number of seconds, 0 or more"},
      {R"({"rewarded_seconds": 0})", "\"rewarded_seconds\" must be a number of seconds above 0"},
      {R"({"fill": 0.5, "fil": 1})", "\"fil\" is not a setting"},
  };
  for (auto& b : bad) {
    SCOPED_TRACE(b.text);
    log::clear_captured();
    write(b.text);
    EXPECT_FALSE(net().load_settings_file(file));
    // The message must name the file as well as the fault.
    EXPECT_TRUE(logged(file.string())) << logs();
    EXPECT_TRUE(logged(b.message)) << logs();
    EXPECT_EQ(net().settings().fill, 0.25) << "a bad file changes nothing";
  }
}

TEST_F(AdNetworkTest, TheSeedMakesFillRepeatable) {
  auto run = [&] {
    // Resetting and configuring with the same seed starts the random choices over, so both runs
    // draw the same sequence.
    net().reset();
    AdNetwork::Settings s;
    s.load_delay = 0;
    s.fill = 0.5;
    s.seed = 42;
    net().configure(s);
    Journal j;
    net().set_listener(AdFormat::Interstitial, listen(j));
    net().initialize(kKey);
    for (int i = 0; i < 16; ++i) net().load(AdFormat::Interstitial, "u");
    EXPECT_TRUE(net().wait_idle());
    return j.take();
  };
  auto first = run();
  EXPECT_EQ(run(), first);
  // Both outcomes must occur among the 16 loads; if all went one way, two equal runs would prove
  // nothing about the seed.
  const auto filled = std::count(first.begin(), first.end(), "loaded u");
  EXPECT_GT(filled, 0);
  EXPECT_LT(filled, 16);
}

}  // namespace
}  // namespace engine
