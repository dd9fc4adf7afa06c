// The explorer's copies of a state (forked processes) against replays from a fresh start.
//
// On the shipped stage 1, from the chapter opening, with forks limited to two generations so
// that many states are taken up again by a new process replaying their path: every replay must
// meet the searched state after each action, and the sampled paths too.
//
// And a stage that a forked copy does not carry over exactly must not be trusted: a fixture
// script remembers the process it started in and hides its object once it runs in another one
// (as state that a fork loses would), so the search's states differ from what a replay from a
// fresh start meets; the replays tell the difference and the stage is not proven.
#include "engine/core/registry.hpp"
#include "engine/platform/bundle.hpp"
#include "support/engine_fixture.hpp"
#include "tests/explore/fixture_stage.hpp"
#include "tools/explore/explorer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

class test_fork_sensitive : public engine::Component {
 public:
  MZ_SCRIPT(test_fork_sensitive, engine::Component);
  void start() override { started_in_ = getpid(); }
  void update() override {
    if (getpid() != started_in_) obj().set_active(false);
  }
  static void bind(engine::Binder<test_fork_sensitive>&) {}

 private:
  pid_t started_in_ = 0;
};

class ExplorerForkReplay : public testing_support::EngineFixture {};

TEST_F(ExplorerForkReplay, ForkedStatesAreTheStatesAReplayMeets) {
  testing_support::TempDir out("explore-out");
  explore::Options opt;
  opt.out = out.path();
  opt.jobs = 2;
  opt.max_states = 250;
  opt.max_seconds = 150;
  opt.generations = 2;
  opt.replays = 8;
  const explore::Report r = explore::explore(1, opt);
  EXPECT_EQ(r.errors, 0u) << explore_fixture::read(out.path() / "stage1/report.txt");
  EXPECT_GT(r.resumed, 0u);
  EXPECT_EQ(r.replay_mismatches, 0u);
  EXPECT_EQ(r.replays, 8u);
  EXPECT_GE(r.states, 250u);
}

TEST_F(ExplorerForkReplay, AStageTheForkedCopiesDoNotCarryIsNotTrusted) {
  engine::Registry::instance().add<test_fork_sensitive>();
  const fs::path real = engine::content_folder();
  testing_support::TempDir content("explore-content"), out("explore-out");
  ASSERT_TRUE(explore_fixture::linked_content(real, content.path(), "screen", [](nlohmann::json& o) {
    if (o.value("name", "") != "A") return false;
    o["children"].push_back({{"name", "leak"},
                             {"rect", {{"xywh", {0, 0, 10, 10}}}},
                             {"components", {{{"type", "Image"}}, {{"type", "test_fork_sensitive"}}}}});
    return true;
  }));
  engine::set_content_folder(content.path());
  const fs::path start = out.path() / "start.walk";
  std::ofstream(start) << explore_fixture::stage1_up_to_the_fan(real);
  explore::Options opt;
  opt.out = out.path();
  opt.from = start;
  opt.jobs = 2;
  opt.replays = 6;
  opt.max_states = 400;
  opt.max_seconds = 150;
  const explore::Report r = explore::explore(1, opt);
  engine::set_content_folder(real);
  EXPECT_GT(r.replay_mismatches, 0u);
  EXPECT_FALSE(r.proven);
  const std::string report = explore_fixture::read(out.path() / "stage1/report.txt");
  EXPECT_NE(report.find("plays differently from a fresh start"), std::string::npos) << report;
}

}  // namespace
