// The explorer finds a dead end: a fixture copy of stage 1's content puts a trap in the big fan's
// window that swallows whatever item is used on it. The search starts where the player holds the
// fan's cable (the shipped walkthrough up to the fan), so it is small; using the cable on the trap
// destroys it, and from there the fan can never run: the explorer must report that path, with the
// selection folded into what follows it and with every selection searched as a state.
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/ui/widgets.hpp"
#include "game/stage/item_controller.hpp"
#include "support/engine_fixture.hpp"
#include "tests/explore/fixture_stage.hpp"
#include "tools/explore/explorer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

// A tap with an item selected uses the item up, whatever it is: the wrong place for every item.
class test_item_shredder : public engine::Component {
 public:
  MZ_SCRIPT(test_item_shredder, engine::Component);
  void start() override {
    if (auto* b = obj().get_component<engine::Button>())
      b->on_click.add({this, "shred"}, [this] {
        auto* ic = engine::SceneManager::instance().find_component<game::ItemController>(true);
        if (ic && engine::alive(ic->ItemFocusObj)) ic->ItemUsed(ic->ItemFocusObj);
      });
  }
  static void bind(engine::Binder<test_item_shredder>&) {}
};

bool add_trap(nlohmann::json& o) {
  if (o.value("name", "") != "w_a_senpuki") return false;
  o["children"].push_back({{"name", "shredder"},
                           {"rect", {{"xywh", {478, 400, 116, 96}}}},
                           {"components",
                            {{{"type", "Image"}, {"src", "art/stage1/socket.svg"}},
                             {{"type", "Button"}},
                             {{"type", "test_item_shredder"}}}}});
  return true;
}

class ExplorerDeadEnd : public testing_support::EngineFixture, public testing::WithParamInterface<bool> {};

TEST_P(ExplorerDeadEnd, UsingTheCableOnTheTrapIsReportedWithItsPath) {
  engine::Registry::instance().add<test_item_shredder>();
  const fs::path real = engine::content_folder();
  testing_support::TempDir content("explore-content"), out("explore-out");
  // The shipped content, linked, with the fan's windows replaced by the trapped copy.
  ASSERT_TRUE(explore_fixture::linked_content(real, content.path(), "windows", add_trap));
  engine::set_content_folder(content.path());
  const fs::path start = out.path() / "start.walk";
  std::ofstream(start) << explore_fixture::stage1_up_to_the_fan(real);

  explore::Options opt;
  opt.stages = {1};
  opt.from = start;
  opt.out = out.path();
  opt.jobs = 3;
  opt.max_states = 400;
  opt.max_seconds = 150;
  opt.fold_selection = GetParam();
  const explore::Report r = explore::explore(1, opt);
  engine::set_content_folder(real);

  EXPECT_FALSE(r.capped);
  EXPECT_EQ(r.errors, 0u);
  EXPECT_TRUE(r.clear_reachable);
  EXPECT_FALSE(r.proven);
  ASSERT_GE(r.dead_ends, 1u);
  // The shortest path to the first dead end ends on the trap.
  const std::string dead = explore_fixture::read(out.path() / "stage1/dead_ends/dead_end_1.walk");
  EXPECT_NE(dead.find("tap /Canvas/UpRoot/UpWindow/Show/w_a_senpuki/shredder"), std::string::npos) << dead;
  EXPECT_NE(explore_fixture::read(out.path() / "stage1/report.txt").find("DEAD END"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Selection, ExplorerDeadEnd, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "folded" : "unfolded"; });

}  // namespace
