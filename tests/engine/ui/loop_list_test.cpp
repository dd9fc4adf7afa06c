// The recycling list view: which indices are on display for a scroll offset (endless lists in
// both directions, finite lists at their ends, long jumps), items placed side by side at their
// index, and a bounded number of objects however far the list scrolls.
#include "engine/ui/loop_list.hpp"
#include "engine/ui/scroll.hpp"
#include "support/engine_fixture.hpp"

#include <vector>

namespace engine {
namespace {

class LoopListTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // A 300-wide view over items 100 wide.
    write_content("prefabs/t/item.json", R"({"object": {"name": "item", "rect": {"xywh": [0, 10, 100, 80]},
      "components": [{"type": "Image"}]}})");
    write_content("scenes/L.json", R"({"objects": [
      {"name": "View", "rect": {"xywh": [0, 0, 300, 100]},
       "components": [{"type": "ScrollRect", "content": "Content"}, {"type": "LoopListView", "prefabs": ["t/item"]}],
       "children": [{"name": "Content", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [10, 100]}}]}
    ]})");
    ASSERT_TRUE(load("L"));
    frames(1);
  }
  LoopListView* list() { return find("/View")->get_component<LoopListView>(); }
  Object* content() { return find("/View/Content"); }
  void start(int count) {
    list()->init_list_view(count, [](LoopListView& l, int) { return l.new_list_view_item("item"); });
  }
  void scroll_to(float x) {
    content()->rect().pos.x = x;
    list()->refresh();
  }
  std::vector<int> shown() {
    std::vector<int> out;
    for (auto& s : list()->shown_items()) {
      out.push_back(s.index);
      EXPECT_FLOAT_EQ(s.item->rect().pos.x, 100.f * s.index) << "item " << s.index << " out of place";
      EXPECT_TRUE(s.item->active_self());
    }
    return out;
  }
};

TEST_F(LoopListTest, TheItemsOnDisplayFollowTheScrollOffset) {
  struct Case {
    const char* what;
    int count;  // -1: unlimited
    float content_x;
    std::vector<int> expected;
  } cases[] = {
      {"at the start", -1, 0, {0, 1, 2}},
      {"part way", -1, -250, {2, 3, 4, 5}},
      {"before the start of an endless list", -1, 150, {-2, -1, 0, 1}},
      {"a long jump", -1, -100000, {1000, 1001, 1002}},
      {"a finite list at its end", 4, -200, {2, 3}},
      {"a finite list scrolled past its end", 4, -1000, {}},
      {"a finite list before its start", 4, 150, {0, 1}},
      {"an empty list", 0, 0, {}},
  };
  for (auto& c : cases) {
    scroll_to(0);
    start(c.count);
    scroll_to(c.content_x);
    EXPECT_EQ(shown(), c.expected) << c.what;
    // Coming back shows the start again, from whatever was left.
    scroll_to(0);
    if (c.count != 0) {
      EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2})) << c.what << ", back at the start";
    }
  }
}

TEST_F(LoopListTest, ScrollingFarReusesAHandfulOfItems) {
  start(-1);
  for (float x = 0; x > -20000; x -= 37) scroll_to(x);
  for (float x = -20000; x < 5000; x += 91) scroll_to(x);
  scroll_to(5000);
  // Three or four on display, a few waiting in the pool: never one object per index.
  EXPECT_LE(content()->child_count(), 6u);
  EXPECT_EQ(shown(), (std::vector<int>{-50, -49, -48}));
  EXPECT_GT(list()->pooled(), 0u);
}

TEST_F(LoopListTest, AnUnknownPrefabLeavesGapsNotACrash) {
  list()->init_list_view(-1, [](LoopListView& l, int i) { return l.new_list_view_item(i % 2 ? "item" : "nothing"); });
  auto items = list()->shown_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].index, 1);
  EXPECT_TRUE(logged("no prefab named nothing"));
}

}  // namespace
}  // namespace engine
