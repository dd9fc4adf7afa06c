#pragma once
// Draws the loaded scenes with a Renderer: every active object in hierarchy order (roots by sort
// order), images and colour fills with tint and alpha, texts, canvas-group alpha multiplied down
// the tree, clipping under rect masks, buttons darker while pressed and greyed when not
// interactable, and last the full-screen tinted cover. Main thread only.
#include "engine/render/renderer.hpp"

#include <cstdint>
#include <map>
#include <tuple>

namespace engine {

class Object;

class SceneDrawer {
 public:
  explicit SceneDrawer(Renderer& r) : r_(r) {}
  ~SceneDrawer();
  // Draws one whole frame (begin_frame .. draw; the caller presents or takes a screenshot).
  void draw_frame();
  // How many draw calls the last frame made (benchmarks).
  int draws() const { return draws_; }
  // A digest of everything the next frame would draw: equal digests draw equal frames, so a
  // window can skip drawing and presenting while nothing moves, fades or types.
  static uint64_t signature();

 private:
  void draw_object(Object* o, float alpha);
  const Texture* rounded(int w, int h, int radius);

  Renderer& r_;
  int draws_ = 0;
  std::map<std::tuple<int, int, int>, Texture> rounded_;
};

}  // namespace engine
