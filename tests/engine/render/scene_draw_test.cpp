// Drawing the scene tree: canvas-group alpha reaches the pixels, and the frame digest tells a
// window when nothing needs drawing again.
#include "support/engine_fixture.hpp"

#include "engine/render/renderer.hpp"
#include "engine/render/scene_draw.hpp"
#include "engine/ui/widgets.hpp"

using namespace engine;

namespace {

class SceneDraw : public testing_support::EngineFixture {};

TEST_F(SceneDraw, GroupAlphaReachesPixelsAndDigestFollowsChanges) {
  ASSERT_TRUE(load("Demo"));
  auto r = Renderer::create({true});
  ASSERT_TRUE(r);
  SceneDrawer drawer(*r);
  auto pixel = [&](int x, int y) {
    int w = 0;
    auto px = r->read_pixels(&w);
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  };
  drawer.draw_frame();
  const Color panel = pixel(140, 280);  // inside the panel, away from its picture and text
  EXPECT_NEAR(panel.r, 0xff / 255.f, 0.02);
  EXPECT_NEAR(panel.b, 0xe8 / 255.f, 0.02);
  const uint64_t before = SceneDrawer::signature();
  EXPECT_EQ(SceneDrawer::signature(), before);
  find("/Canvas/Panel")->get_component<CanvasGroup>()->alpha = 0;
  EXPECT_NE(SceneDrawer::signature(), before);
  drawer.draw_frame();
  const Color bg = pixel(140, 280);  // the background shows through
  EXPECT_NEAR(bg.r, 0xbf / 255.f, 0.02);
  EXPECT_NEAR(bg.g, 0xe6 / 255.f, 0.02);
}

TEST_F(SceneDraw, ASubPixelDriftKeepsTheFrameAndAStepRedrawsOnlyItsArea) {
  ASSERT_TRUE(load("Demo"));
  auto r = Renderer::create({true});
  ASSERT_TRUE(r);
  SceneDrawer drawer(*r);
  drawer.draw_frame();
  const Letterbox lb = r->letterbox();
  const FrameDigest before = SceneDrawer::digest(lb);
  Object* icon = find("/Canvas/Panel/Icon");
  ASSERT_TRUE(icon);
  Rect area;
  icon->rect().pos.x += 0.3f;  // lands on the same pixels
  EXPECT_FALSE(FrameDigest::changed_area(before, SceneDrawer::digest(lb), &area));
  icon->rect().pos.x += 0.9f;  // one pixel over
  ASSERT_TRUE(FrameDigest::changed_area(before, SceneDrawer::digest(lb), &area));
  EXPECT_GT(area.w * area.h, 0.f);
  EXPECT_LT(area.w * area.h, 0.2f * lb.output_width * lb.output_height);  // the icon, not the screen

  // Drawing only that area over the previous frame gives the pixels of a whole new frame.
  drawer.draw_frame(&area);
  const auto partial = r->read_pixels();
  drawer.draw_frame();
  EXPECT_EQ(partial, r->read_pixels());

  // An object that goes away changes the set of objects: the whole output.
  find("/Canvas/Counter")->set_active(false);
  const FrameDigest now = SceneDrawer::digest(lb);
  ASSERT_TRUE(FrameDigest::changed_area(SceneDrawer::digest(lb), now, &area) == false);
  icon->rect().pos.x -= 1.2f;
  find("/Canvas/Counter")->set_active(true);
  ASSERT_TRUE(FrameDigest::changed_area(now, SceneDrawer::digest(lb), &area));
  EXPECT_EQ(area.w, float(lb.output_width));
}

}  // namespace
