#pragma once
// The mapping between output pixels (a window's drawable area, or the headless surface) and the
// logical canvas (640 x 1136). The canvas is scaled uniformly to fit, centred, and the rest of the
// output is covered by bars. Drawing and pointer input both go through this one mapping, so a tap
// lands on what is drawn under it. Pure value type; no SDL.
#include "engine/core/math.hpp"

#include <cmath>

namespace engine {

struct Letterbox {
  float scale = 1;        // output pixels per canvas unit
  Vec2 offset{0, 0};      // output pixel position of the canvas's top-left corner
  int output_width = 0;   // size of the whole output, bars included
  int output_height = 0;
  float canvas_width = kCanvasWidth;
  float canvas_height = kCanvasHeight;

  // Scales the canvas to fit an output of `width` x `height` pixels. The canvas lands on whole
  // pixels so that the bars have crisp edges; a degenerate output (a minimised window) maps 1:1.
  static Letterbox fit(int width, int height, float canvas_w = kCanvasWidth,
                       float canvas_h = kCanvasHeight) {
    Letterbox lb;
    lb.output_width = width;
    lb.output_height = height;
    lb.canvas_width = canvas_w;
    lb.canvas_height = canvas_h;
    if (width <= 0 || height <= 0 || canvas_w <= 0 || canvas_h <= 0) return lb;
    lb.scale = std::fmin(float(width) / canvas_w, float(height) / canvas_h);
    float view_w = std::round(canvas_w * lb.scale);
    float view_h = std::round(canvas_h * lb.scale);
    lb.offset = {std::floor((float(width) - view_w) / 2), std::floor((float(height) - view_h) / 2)};
    return lb;
  }

  // Canvas point -> output pixel coordinates.
  Vec2 to_output(Vec2 canvas) const { return canvas * scale + offset; }
  // Output pixel coordinates -> canvas point. Points on the bars land outside the canvas.
  Vec2 to_canvas(Vec2 output) const { return (output - offset) * (1.f / scale); }

  // A canvas rectangle in output pixels, edges rounded to whole pixels so that neighbouring
  // rectangles neither overlap nor leave gaps.
  Rect to_output(const Rect& r) const {
    float x0 = std::round(r.x * scale + offset.x), y0 = std::round(r.y * scale + offset.y);
    float x1 = std::round((r.x + r.w) * scale + offset.x);
    float y1 = std::round((r.y + r.h) * scale + offset.y);
    return {x0, y0, x1 - x0, y1 - y0};
  }

  // The canvas's area in output pixels (everything else is bars).
  Rect viewport() const { return to_output(Rect{0, 0, canvas_width, canvas_height}); }
  bool in_canvas(Vec2 canvas) const {
    return canvas.x >= 0 && canvas.y >= 0 && canvas.x < canvas_width && canvas.y < canvas_height;
  }
};

}  // namespace engine
