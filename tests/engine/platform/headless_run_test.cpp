// A headless run steps fixed frames as fast as the CPU allows; work on another thread (here the
// ad network's load, which takes wall time) must still land at the same frame on any machine:
// the run stands still until the work is done.
#include "engine/core/main_thread.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/runner.hpp"
#include "support/engine_fixture.hpp"

#include <atomic>

namespace engine {
namespace {

class HeadlessRun : public testing_support::EngineFixture {
 protected:
  void TearDown() override {
    AdNetwork::instance().reset();
    EngineFixture::TearDown();
  }
};

TEST_F(HeadlessRun, FramesWaitForWorkOnAnotherThread) {
  auto& net = AdNetwork::instance();
  net.reset();
  AdNetwork::Settings s;
  s.load_delay = 0.3f;  // wall time on the network's thread: a fast machine runs thousands of frames meanwhile
  net.configure(s);
  int loaded_at = -1, frame = 0;
  AdListener l;
  l.loaded = [&](const std::string&) { post_to_main([&] { loaded_at = frame; }); };
  net.set_listener(AdFormat::Rewarded, l);
  net.initialize(std::string(86, 'a'));
  net.load(AdFormat::Rewarded, "unit");
  EXPECT_GE(MainThreadQueue::instance().work_outstanding(), 1u);

  RunOptions ro;
  ro.headless = true;
  ro.frames = 5;
  ro.before_frame = [&] {
    ++frame;
    return true;
  };
  ASSERT_TRUE(run_loop(ro));
  EXPECT_EQ(loaded_at, 1) << "the load's result is there at the first frame, however long it took";
  EXPECT_EQ(MainThreadQueue::instance().work_outstanding(), 0u);
}

TEST_F(HeadlessRun, DroppedWorkIsNoLongerWaitedFor) {
  auto& net = AdNetwork::instance();
  AdNetwork::Settings s;
  s.load_delay = 60.f;
  net.configure(s);
  net.initialize(std::string(86, 'a'));
  net.load(AdFormat::Rewarded, "unit");
  net.reset();  // the queued load goes with it
  EXPECT_EQ(MainThreadQueue::instance().work_outstanding(), 0u);
}

}  // namespace
}  // namespace engine
