// The raycast picks the topmost active raycast target in draw order; canvas groups let the
// pointer through or make buttons non-interactable; pointer-down triggers fire on the way down.
#include "support/engine_fixture.hpp"

#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"

using namespace engine;
using testing_support::EngineFixture;

namespace {

class Input : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    use_temp_content();
    write_content("scenes/Hit.json", R"({"objects": [
      {"name": "Back", "rect": {"fill": true}, "components": [{"type": "Image"}], "children": [
        {"name": "Btn", "rect": {"xywh": [100, 100, 200, 100]}, "components": [{"type": "Image"}, {"type": "Button"}],
         "children": [{"name": "Label", "rect": {"fill": true}, "components": [{"type": "Text", "text": "押す"}]}]},
        {"name": "Group", "rect": {"xywh": [0, 400, 640, 300]}, "components": [{"type": "CanvasGroup"}], "children": [
          {"name": "Inner", "rect": {"xywh": [100, 50, 200, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}]},
        {"name": "Touch", "rect": {"xywh": [400, 100, 100, 100]}, "components": [{"type": "Image"}, {"type": "PointerTrigger"}]}
      ]},
      {"name": "Overlay", "sort": 5, "rect": {"xywh": [0, 0, 640, 50]}, "components": [{"type": "Image"}]}
    ]})");
    ASSERT_TRUE(load("Hit"));
    btn = find("/Back/Btn")->get_component<Button>();
    inner = find("/Back/Group/Inner")->get_component<Button>();
    group = find("/Back/Group")->get_component<CanvasGroup>();
    btn->on_click.add({this, "b"}, [&] { ++btn_clicks; });
    inner->on_click.add({this, "i"}, [&] { ++inner_clicks; });
    find("/Back/Touch")->get_component<PointerTrigger>()->on_pointer_down.add({this, "t"}, [&](Vec2) { ++downs; });
  }
  Button* btn = nullptr;
  Button* inner = nullptr;
  CanvasGroup* group = nullptr;
  int btn_clicks = 0, inner_clicks = 0, downs = 0;
};

TEST_F(Input, TopmostHitInDrawOrder) {
  auto& in = PointerInput::instance();
  EXPECT_EQ(in.raycast({150, 150}), find("/Back/Btn"));        // the label is no raycast target
  EXPECT_EQ(in.raycast({10, 10}), find("/Overlay"));           // a higher sort order is on top
  EXPECT_EQ(in.raycast({10, 300}), find("/Back"));
  EXPECT_EQ(in.raycast({-5, 300}), nullptr);                   // outside the canvas
  find("/Back/Btn")->set_active(false);
  EXPECT_EQ(in.raycast({150, 150}), find("/Back"));
}

TEST_F(Input, ButtonsAndTriggers) {
  EXPECT_TRUE(tap("/Back/Btn/Label"));  // a tap on the label clicks its button
  EXPECT_EQ(btn_clicks, 1);
  tap_point(450, 150);
  EXPECT_EQ(downs, 1);
  // Released elsewhere: no click.
  auto& in = PointerInput::instance();
  in.down({150, 150});
  in.up({150, 350});
  EXPECT_EQ(btn_clicks, 1);
  btn->interactable = false;
  tap("/Back/Btn");
  EXPECT_EQ(btn_clicks, 1);
}

TEST_F(Input, CanvasGroupsBlockAndDisable) {
  EXPECT_TRUE(tap("/Back/Group/Inner"));
  EXPECT_EQ(inner_clicks, 1);
  group->interactable = false;  // still hit, but not interactable
  EXPECT_TRUE(tap("/Back/Group/Inner"));
  EXPECT_EQ(inner_clicks, 1);
  group->interactable = true;
  group->blocks_raycasts = false;  // the pointer passes through to what lies below
  EXPECT_FALSE(tap("/Back/Group/Inner"));
  EXPECT_EQ(PointerInput::instance().raycast({200, 500}), find("/Back"));
  EXPECT_EQ(inner_clicks, 1);
}

}  // namespace
