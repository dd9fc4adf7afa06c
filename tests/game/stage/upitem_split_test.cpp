// The item close-up's set-up dissolves its grouping containers: the first object of a name keeps
// it, a later one is renamed after its container.
#include "game/stage/upitem_controller.hpp"
#include "support/engine_fixture.hpp"

namespace game {
namespace {

class UpitemSplit : public testing_support::EngineFixture {};

TEST_F(UpitemSplit, LaterObjectsOfANameAreRenamedAfterTheirContainer) {
  write_content("scenes/S.json", R"({"objects": [
    {"name": "GAME", "components": [{"type": "ProviderInstaller", "UpItem": "/UpItem"}]},
    {"name": "Ctl", "components": [{"type": "UpitemController"}]},
    {"name": "UpItem", "children": [
      {"name": "Show"}, {"name": "Hiddens"}, {"name": "Close"},
      {"name": "G1", "components": [{"type": "SplitHidden"}], "children": [{"name": "x"}, {"name": "y"}]},
      {"name": "Plain", "children": [{"name": "w"}]},
      {"name": "G2", "components": [{"type": "SplitHidden"}], "children": [{"name": "x"}, {"name": "z"}]}]}
  ]})");
  ASSERT_TRUE(load("S"));
  frames(1);
  auto* c = find("/Ctl")->get_component<UpitemController>();
  ASSERT_EQ(c->UpItem, find("/UpItem"));
  c->InitItemDataSource();
  frames(1);
  std::vector<std::string> names;
  for (auto& o : find("/UpItem/Hiddens")->children()) names.push_back(o->name());
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z", "x_G2"}));
  EXPECT_EQ(find("/UpItem/G1"), nullptr);
  EXPECT_EQ(find("/UpItem/G2"), nullptr);
  EXPECT_NE(find("/UpItem/Plain/w"), nullptr) << "an unmarked child is no container";
  EXPECT_FALSE(find("/UpItem")->active_self());
  // Without rows the later preparation says so instead of failing.
  advance(0.6f);
  EXPECT_TRUE(logged("UpitemController/objInit: （例外）「sourceStore」のデーターが取得できていない可能性があります。"));
}

}  // namespace
}  // namespace game
