#pragma once
// A component that draws itself (a web view): the scene drawer calls draw() with the object's
// rectangle where it meets it in the tree, and folds digest() into the frame's digest so that a
// change of what it shows redraws its area. Main thread only.
#include "engine/core/math.hpp"

#include <cstdint>

namespace engine {

class Renderer;
struct DrawParams;

class Drawable {
 public:
  virtual ~Drawable() = default;
  virtual void draw(Renderer& r, const Rect& dst, const DrawParams& params) = 0;
  // Changes whenever draw() would draw something else at the same rectangle.
  virtual uint64_t digest() const = 0;
};

}  // namespace engine
