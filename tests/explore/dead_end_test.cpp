// The explorer finds a dead end: a fixture copy of stage 1's content puts a trap in the big fan's
// window that swallows whatever item is used on it. The search starts where the player holds the
// fan's cable (the shipped walkthrough up to the fan), so it is small; using the cable on the trap
// destroys it, and from there the fan can never run: the explorer must report that path.
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/ui/widgets.hpp"
#include "game/stage/item_controller.hpp"
#include "support/engine_fixture.hpp"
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

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool add_trap(nlohmann::json& o) {
  if (o.value("name", "") == "w_a_senpuki") {
    o["children"].push_back({{"name", "shredder"},
                             {"rect", {{"xywh", {478, 400, 116, 96}}}},
                             {"components",
                              {{{"type", "Image"}, {"src", "art/stage1/socket.svg"}},
                               {{"type", "Button"}},
                               {{"type", "test_item_shredder"}}}}});
    return true;
  }
  if (o.contains("children"))
    for (auto& c : o["children"])
      if (add_trap(c)) return true;
  return false;
}

class ExplorerDeadEnd : public testing_support::EngineFixture {};

TEST_F(ExplorerDeadEnd, UsingTheCableOnTheTrapIsReportedWithItsPath) {
  engine::Registry::instance().add<test_item_shredder>();
  const fs::path real = engine::content_folder();
  testing_support::TempDir content("explore-content"), out("explore-out");
  // The shipped content, linked, with the fan's windows replaced by the trapped copy.
  for (auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "prefabs") fs::create_directory_symlink(e.path(), content.path() / e.path().filename());
  fs::create_directories(content.path() / "prefabs" / "area_a");
  for (auto& e : fs::directory_iterator(real / "prefabs"))
    if (e.path().filename() != "area_a") fs::create_directory_symlink(e.path(), content.path() / "prefabs" / e.path().filename());
  for (auto& e : fs::directory_iterator(real / "prefabs/area_a"))
    if (e.path().filename() != "windows.json") fs::create_symlink(e.path(), content.path() / "prefabs/area_a" / e.path().filename());
  nlohmann::json windows = nlohmann::json::parse(read(real / "prefabs/area_a/windows.json"));
  ASSERT_TRUE(add_trap(windows["object"]));
  std::ofstream(content.path() / "prefabs/area_a/windows.json") << windows.dump(1);
  engine::set_content_folder(content.path());

  // The shipped walkthrough up to the big fan: the cable is in hand.
  std::istringstream walk(read(real / "walkthroughs/stage01.walk"));
  std::string from, line;
  while (std::getline(walk, line) && line != "tap /Canvas/Screen/Viewport/Content/A/a_senpuki") from += line + "\n";
  const fs::path start = out.path() / "start.walk";
  std::ofstream(start) << from;

  explore::Options opt;
  opt.stages = {1};
  opt.from = start;
  opt.out = out.path();
  opt.jobs = 3;
  opt.max_states = 400;
  opt.max_seconds = 150;
  const explore::Report r = explore::explore(1, opt);
  engine::set_content_folder(real);

  EXPECT_FALSE(r.capped);
  EXPECT_EQ(r.errors, 0u);
  EXPECT_TRUE(r.clear_reachable);
  EXPECT_FALSE(r.proven);
  ASSERT_GE(r.dead_ends, 1u);
  // The shortest path to the first dead end ends on the trap.
  const std::string dead = read(out.path() / "stage1/dead_ends/dead_end_1.walk");
  EXPECT_NE(dead.find("tap /Canvas/UpRoot/UpWindow/Show/w_a_senpuki/shredder"), std::string::npos) << dead;
  EXPECT_NE(read(out.path() / "stage1/report.txt").find("DEAD END"), std::string::npos);
}

}  // namespace
