// The selection folded into what follows it (an item selected, then a tap with it, the item let go
// at the end of each action) against every selection searched as a state of its own.
//
// From two starts of stage 1 near the end, with an item to carry, both searches must come to the same verdict,
// and must reach the same states with nothing in hand and no close-up on display: the folded
// search drops only the states with an item in hand and those with a close-up only looked at,
// each of which lies in one component of the graph with a state it keeps.
// A fold that lost a move (a tap that does something else with the item in hand than after
// "select, tap", a let-go that changes the game) would miss a state or a dead end here.
#include "engine/platform/bundle.hpp"
#include "support/engine_fixture.hpp"
#include "tests/explore/fixture_stage.hpp"
#include "tools/explore/explorer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {
namespace fs = std::filesystem;

// The keys of the states the search reached with nothing in hand and no item's close-up on
// display (states.txt: "id distance key"; the key's field after the window stack lists what is
// on display, the close-up by its item's name).
std::set<std::string> empty_handed(const fs::path& states) {
  std::set<std::string> out;
  std::ifstream in(states);
  for (std::string line; std::getline(in, line);) {
    const size_t key = line.find(' ', line.find(' ') + 1);
    if (key == std::string::npos || line.find("|focus=/") == std::string::npos) continue;
    const size_t shown = line.find('|', line.find("|stack=") + 1);
    const std::string on_display = line.substr(shown + 1, line.find('|', shown + 1) - shown - 1);
    if (on_display.find("item_") == std::string::npos) out.insert(line.substr(key + 1));
  }
  return out;
}

struct Start {
  const char* what;
  const char* stop;  // the start walk is the shipped walkthrough up to this line
  int nth;
};

class ExplorerSelectionFold : public testing_support::EngineFixture, public testing::WithParamInterface<Start> {};

TEST_P(ExplorerSelectionFold, FoldedAndUnfoldedSearchesAgree) {
  const fs::path real = engine::content_folder();
  testing_support::TempDir out("explore-out");
  const fs::path start = out.path() / "start.walk";
  std::ofstream(start) << explore_fixture::stage1_up_to(real, GetParam().stop, GetParam().nth);
  explore::Report r[2];
  for (int fold = 0; fold < 2; ++fold) {
    explore::Options opt;
    opt.from = start;
    opt.out = out.path() / (fold ? "folded" : "unfolded");
    opt.jobs = 3;
    opt.max_states = 3000;
    opt.max_seconds = 200;
    opt.replays = 4;
    opt.fold_selection = fold == 1;
    r[fold] = explore::explore(1, opt);
    const std::string report = explore_fixture::read(opt.out / "stage1/report.txt");
    ASSERT_FALSE(r[fold].capped) << report;
    EXPECT_EQ(r[fold].errors, 0u) << report;
  }
  EXPECT_EQ(r[0].proven, r[1].proven);
  EXPECT_EQ(r[0].clear_reachable, r[1].clear_reachable);
  EXPECT_EQ(r[0].dead_ends, r[1].dead_ends);
  const std::set<std::string> unfolded = empty_handed(out.path() / "unfolded/stage1/states.txt");
  const std::set<std::string> folded = empty_handed(out.path() / "folded/stage1/states.txt");
  EXPECT_FALSE(folded.empty());
  for (const std::string& k : unfolded) EXPECT_TRUE(folded.count(k)) << "only the unfolded search reaches " << k;
  for (const std::string& k : folded) EXPECT_TRUE(unfolded.count(k)) << "only the folded search reaches " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Stage1, ExplorerSelectionFold,
    testing::Values(
        // The cable in hand, before the big fan: the cable tried on every target there is.
        Start{"cable", "tap /Canvas/Screen/Viewport/Content/A/a_senpuki", 1},
        // The cable still in the open box: taken, looked at, carried to the fan.
        Start{"box_open", "tap /Canvas/UpRoot/UpWindow/Show/w_a_tana/item_cable", 1}),
    [](const testing::TestParamInfo<Start>& p) { return std::string(p.param.what); });

}  // namespace
