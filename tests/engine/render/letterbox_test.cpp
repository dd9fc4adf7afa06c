// The canvas-to-window mapping: scale to fit, centred, bars; pointer positions map back.
#include "engine/render/letterbox.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct FitCase {
  int width, height;
  float scale;
  Rect viewport;  // the canvas in window pixels
};

const FitCase kFitCases[] = {
    {640, 1136, 1.0f, {0, 0, 640, 1136}},       // exact
    {320, 568, 0.5f, {0, 0, 320, 568}},         // same shape, smaller
    {1280, 1136, 1.0f, {320, 0, 640, 1136}},    // bars left and right
    {640, 1500, 1.0f, {0, 182, 640, 1136}},     // bars top and bottom
    {1920, 1080, 1080.f / 1136, {656, 0, 608, 1080}},  // landscape monitor: wide side bars
    {401, 401, 401.f / 1136, {87, 0, 226, 401}},      // odd sizes stay on whole pixels
};

TEST(Letterbox, FitsTheCanvasCentredWithBars) {
  for (const FitCase& c : kFitCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Letterbox lb = Letterbox::fit(c.width, c.height);
    EXPECT_FLOAT_EQ(lb.scale, c.scale);
    EXPECT_EQ(lb.viewport(), c.viewport);

    // Both ways: canvas corners land on the viewport's corners, and back.
    Vec2 tl = lb.to_output(Vec2{0, 0});
    EXPECT_FLOAT_EQ(tl.x, c.viewport.x);
    EXPECT_FLOAT_EQ(tl.y, c.viewport.y);
    for (Vec2 p : {Vec2{0, 0}, Vec2{320, 568}, Vec2{639, 1135}, Vec2{12.5f, 1000}}) {
      Vec2 back = lb.to_canvas(lb.to_output(p));
      EXPECT_NEAR(back.x, p.x, 1e-3);
      EXPECT_NEAR(back.y, p.y, 1e-3);
      EXPECT_TRUE(lb.in_canvas(back));
    }
    // The window's centre is the canvas's centre, within a pixel of rounding to whole pixels.
    Vec2 mid = lb.to_canvas({c.width / 2.f, c.height / 2.f});
    EXPECT_NEAR(mid.x, 320, 1 / lb.scale);
    EXPECT_NEAR(mid.y, 568, 1 / lb.scale);

    // Points on the bars (and just past the canvas's edges) are outside the canvas.
    Rect v = c.viewport;
    if (v.x > 0) {
      EXPECT_FALSE(lb.in_canvas(lb.to_canvas({v.x - 1, v.y + v.h / 2})));
      EXPECT_FALSE(lb.in_canvas(lb.to_canvas({v.x + v.w + 1, v.y + v.h / 2})));
    }
    if (v.y > 0) {
      EXPECT_FALSE(lb.in_canvas(lb.to_canvas({v.x + v.w / 2, v.y - 1})));
      EXPECT_FALSE(lb.in_canvas(lb.to_canvas({v.x + v.w / 2, v.y + v.h + 1})));
    }
    EXPECT_TRUE(lb.in_canvas(lb.to_canvas({v.x + 0.5f, v.y + 0.5f})));
  }
}

TEST(Letterbox, RectanglesTileWithoutGapsAtFractionalScales) {
  Letterbox lb = Letterbox::fit(401, 401);
  Rect a = lb.to_output(Rect{0, 0, 100.3f, 50});
  Rect b = lb.to_output(Rect{100.3f, 0, 50, 50});
  EXPECT_FLOAT_EQ(a.x + a.w, b.x);
}

TEST(Letterbox, AMinimisedWindowDoesNotDivideByZero) {
  Letterbox lb = Letterbox::fit(0, 0);
  Vec2 p = lb.to_canvas({10, 10});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
