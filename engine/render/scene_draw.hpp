#pragma once
// Draws the loaded scenes with a Renderer: every active object in hierarchy order (roots by sort
// order), images and colour fills with tint and alpha, texts, canvas-group alpha multiplied down
// the tree, clipping under rect masks, buttons darker while pressed and greyed when not
// interactable, and last the full-screen tinted cover. Main thread only.
#include "engine/render/renderer.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {

class Object;
struct Anchor;

// What a frame would draw, object by object, as it lands on the output's pixel grid: a picture
// drifting by a fraction of a pixel gives the same digest until it reaches the next pixel, so a
// window redraws at the rate its pixels change, not at the rate the numbers do.
struct FrameDigest {
  struct Item {
    const Object* object = nullptr;  // null: the full-screen cover
    uint64_t hash = 0;               // everything that decides this object's pixels
    Rect bounds;                     // output pixels it may touch (clipped); empty when none
  };
  std::vector<Item> items;
  uint64_t hash = 0;                 // the whole frame
  int output_width = 0, output_height = 0;

  // The output area two digests differ in: false when they draw the same frame. The area is the
  // whole output when objects came, went or changed order; otherwise the union of the old and
  // new bounds of the objects that changed.
  static bool changed_area(const FrameDigest& before, const FrameDigest& now, Rect* area);
  // The same as a few separate rectangles (overlapping ones merged; many become their union):
  // three drifting clouds redraw three small boxes, not the band that spans them.
  static bool changed_areas(const FrameDigest& before, const FrameDigest& now, std::vector<Rect>* areas);
  // Joins rectangles that overlap, touch or nearly do, until none do: what is left can be drawn
  // as separate areas of one frame.
  static void merge(std::vector<Rect>& areas);
};

// An SVG picture as a frame would draw it (see SceneDrawer::each_picture).
struct PictureUse {
  std::string_view src;
  Rect dst;              // its rectangle on the canvas (a preserve-aspect picture is fitted inside)
  int width, height;     // the output pixels that rectangle covers: the size it is rasterised at
  bool preserve_aspect;
  bool shown;            // active with every parent (hidden ones are windows and close-ups to come)
  bool in_view;          // inside its clips and the canvas (not scrolled out of its view)
};

class SceneDrawer {
 public:
  explicit SceneDrawer(Renderer& r) : r_(r) {}
  ~SceneDrawer();
  // Draws one whole frame (begin_frame .. draw; the caller presents or takes a screenshot). With
  // `area` (output pixels), only that part of the output is drawn again and the rest keeps the
  // previous frame's pixels.
  void draw_frame(const Rect* area = nullptr);
  // Only these areas (output pixels, not overlapping; see FrameDigest::merge), in one walk.
  void draw_frame(const std::vector<Rect>& areas);
  // Asks the texture cache for every SVG picture of the loaded scenes at the size it would be
  // drawn at now, shown or hidden (windows, close-ups), the shown ones first, up to half the
  // cache's budget: workers rasterise them while the scene starts (call it on a scene load).
  void prefetch_scene();
  // Asks for the pictures the next frame shows, so that the stand-ins and rasters it needs are
  // made on the workers and this thread at once rather than one after another in the draw (a
  // close-up that opens brings several large pictures at sizes not made yet). Cheap when they
  // are all there.
  void prefetch_shown();
  // Every SVG picture under `roots` as it would be drawn onto an output with this letterbox, shown
  // or hidden, in drawing order. The content pipeline walks scene and prefab files with it to
  // know which sizes to rasterise ahead; prefetch_scene() walks the loaded scenes.
  static void each_picture(const std::vector<Object*>& roots, const Letterbox& lb,
                           const std::function<void(const PictureUse&)>& f);
  // A picture of `tw` x `th` pixels fitted inside `dst`, centred, keeping its aspect.
  static Rect fit_keeping_aspect(const Rect& dst, int tw, int th);
  // How many draw calls the last frame made (benchmarks).
  int draws() const { return draws_; }
  // A digest of everything the next frame would draw onto an output with this letterbox: equal
  // digests draw equal frames, so a window can skip drawing and presenting while nothing moves,
  // fades or types, and draw only the changed area when little does.
  static FrameDigest digest(const Letterbox& lb);
  // The digest's hash for a canvas-sized output.
  static uint64_t signature();

 private:
  void draw_object(Object* o, float alpha, const Anchor& parent);
  const Texture* rounded(int w, int h, int radius);

  Renderer& r_;
  int draws_ = 0;
  std::map<std::tuple<int, int, int>, Texture> rounded_;
};

}  // namespace engine
