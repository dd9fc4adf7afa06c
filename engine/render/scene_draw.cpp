/*
 * Draws the scene tree through the Renderer, and predicts without drawing which parts of the
 * output a new frame would change. Both jobs walk the tree the same way, parents before children,
 * and get their rectangles from place(), so the digest describes what draw_object() would paint. A
 * caller can compare two digests with changed_areas() and pass the result to draw_frame(), which
 * repaints only there. A third walk, each_picture(), also enters inactive objects and feeds the
 * two prefetch methods. A property that affects pixels has to be handled in both the drawing and
 * the digest walk, or partial frames keep stale pixels.
 */
#include "engine/render/scene_draw.hpp"

#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/drawable.hpp"
#include "engine/ui/widgets.hpp"

#include <SDL2/SDL_image.h>

#include <cmath>
#include <functional>
#include <string>

namespace engine {

// The textures belong to the SDL renderer, so a SceneDrawer has to be destroyed before the
// Renderer it draws with.
SceneDrawer::~SceneDrawer() {
  for (auto& [k, t] : rounded_)
    if (t.sdl) SDL_DestroyTexture(t.sdl);
}

// A white rounded rectangle at output size, tinted when drawn; rasterised once per size.
const Texture* SceneDrawer::rounded(int w, int h, int radius) {
  w = std::max(1, w), h = std::max(1, h);
  // Clamped before the key is made, so radii too large for the box share one entry: for 40 x 20, a
  // radius of 100 and one of 10 both become 10.
  radius = std::min(radius, std::min(w, h) / 2);
  auto key = std::make_tuple(w, h, radius);
  if (auto it = rounded_.find(key); it != rounded_.end()) return &it->second;
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" +
                    std::to_string(h) + "'><rect x='0' y='0' width='" + std::to_string(w) + "' height='" +
                    std::to_string(h) + "' rx='" + std::to_string(radius) + "' fill='#ffffff'/></svg>";
  // The stream reads the string in place, so `svg` has to outlive it; IMG_LoadSVG_RW leaves
  // closing to the caller.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  SDL_Surface* s = IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  Texture t;
  if (s) {
    t.sdl = SDL_CreateTextureFromSurface(r_.sdl(), s);
    t.width = s->w;
    t.height = s->h;
    SDL_FreeSurface(s);
    // The corners outside the arcs are transparent and have to blend with what lies beneath
    // instead of overwriting it.
    if (t.sdl) SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  }
  // Stored even when rasterising failed, so a size that fails is not tried again on each frame.
  return &(rounded_[key] = t);
}

// An object's position on the output's pixel grid, passed down the tree: each object lands on
// the whole output pixel nearest to its parent's landing spot plus its own offset, so a group
// that drifts by fractions of a pixel moves as one piece, one whole pixel at a time, instead of
// its parts jumping on different frames.
struct Anchor {
  Vec2 world{0, 0};    // the parent's pivot on the canvas
  Vec2 snapped{0, 0};  // where it was drawn
};

namespace {
struct Placement {
  Rect dst;       // unrotated rectangle on the canvas
  float rotation;
  Vec2 pivot;
};

Vec2 snap(Vec2 v, const Letterbox& lb) {
  const float k = lb.scale > 0 ? lb.scale : 1;
  return {(std::round(v.x * k + lb.offset.x) - lb.offset.x) / k,
          (std::round(v.y * k + lb.offset.y) - lb.offset.y) / k};
}

// Rotations add up and scales multiply from the object to its root. Only the size of a scale is
// used, so a negative one does not mirror the picture. `self` receives the anchor to hand to the
// children.
Placement place(const Object* o, const Letterbox& lb, const Anchor& parent, Anchor* self) {
  float rot = 0, sx = 1, sy = 1;
  for (const Object* p = o; p; p = p->parent()) {
    rot += p->rect().rotation;
    sx *= p->rect().scale.x;
    sy *= p->rect().scale.y;
  }
  Vec2 s = o->size();
  const Vec2 world = o->world_position();
  // Only the offset from the parent is added to the parent's snapped spot. At scale 1, a parent at
  // 10.4 is drawn at 10; a child 5.3 further gives 15.3 and lands on 15, where its own position of
  // 15.7 would have rounded to 16 and opened a gap.
  const Vec2 wp = snap(parent.snapped + (world - parent.world), lb);
  *self = {world, wp};
  const Vec2 pv = o->rect().pivot;
  float w = s.x * std::fabs(sx), h = s.y * std::fabs(sy);
  return {{wp.x - pv.x * w, wp.y - pv.y * h, w, h}, rot, pv};
}
}  // namespace

// Draws the object's own components in their order, then its children on top. An inactive or
// destroyed object takes its whole subtree with it.
void SceneDrawer::draw_object(Object* o, float alpha, const Anchor& parent) {
  if (!o->active_self() || o->destroyed()) return;
  if (auto* g = o->get_component<CanvasGroup>(); g && g->enabled()) {
    alpha = g->ignore_parent_groups ? g->alpha : alpha * g->alpha;
  }
  // Ends the whole branch, so a group further down with ignore_parent_groups is not reached
  // either.
  if (alpha <= 0.001f) return;
  Anchor here;
  const Placement pl = place(o, r_.letterbox(), parent, &here);
  DrawParams dp;
  dp.alpha = alpha;
  dp.rotation = pl.rotation;
  dp.pivot = pl.pivot;
  // Multiplies both images and texts of this object, but is not passed to children. The disabled
  // tint wins over the pressed one.
  Color button_tint = Color::white();
  if (auto* b = o->get_component<Button>(); b && b->enabled()) {
    if (!b->effectively_interactable()) button_tint = b->disabled_tint;
    else if (b->pressed) button_tint = b->pressed_tint;
  }
  for (auto& c : o->components()) {
    if (!c->enabled() || !alive(c.get())) continue;
    if (auto* img = dynamic_cast<Image*>(c.get())) {
      dp.tint = {img->color.r * button_tint.r, img->color.g * button_tint.g, img->color.b * button_tint.b,
                 img->color.a * button_tint.a};
      if (dp.tint.a <= 0.001f) continue;
      Rect dst = pl.dst;
      if (img->src.empty()) {
        if (img->corner_radius > 0) {
          // At the pixels it covers, so that it is copied, not stretched.
          const float scale = r_.letterbox().scale;
          const Rect out = r_.letterbox().to_output(dst);
          const Texture* t = rounded(int(out.w), int(out.h), int(std::lround(img->corner_radius * scale)));
          r_.draw_texture(t, dst, dp);
        } else {
          // The tint is already the fill colour, so the params carry white; passing `dp` would
          // hand it over twice.
          r_.fill_rect(dst, dp.tint, DrawParams{Color::white(), dp.alpha, dp.rotation, dp.pivot});
        }
      } else {
        if (img->preserve_aspect) {
          // When the natural size is unknown the picture fills its box.
          if (auto natural = r_.textures().natural_size(img->src))
            dst = fit_keeping_aspect(dst, natural->first, natural->second);
        }
        r_.draw_image(img->src, dst, dp);
      }
      ++draws_;
    } else if (auto* txt = dynamic_cast<Text*>(c.get())) {
      if (txt->text.empty() || txt->visible_chars == 0) continue;
      TextStyle st;
      st.size = int(std::lround(txt->font_size));
      st.color = txt->color;
      st.align = txt->align;
      st.valign = txt->valign;
      st.line_spacing = txt->line_spacing;
      st.wrap = txt->wrap;
      // A copy with its own tint, since `dp.tint` may still hold the colour of an image earlier on
      // this object. The text's colour travels in the style instead.
      DrawParams tp = dp;
      tp.tint = button_tint;
      r_.draw_text(txt->text, st, pl.dst, tp, txt->visible_chars);
      ++draws_;
    } else if (auto* own = dynamic_cast<Drawable*>(c.get())) {
      own->draw(r_, pl.dst, dp);
      ++draws_;
    }
  }
  const bool mask = [&] {
    auto* m = o->get_component<RectMask>();
    return m && m->enabled();
  }();
  // Pushed after the object's own components, so a mask clips its children but not itself.
  if (mask) r_.push_clip(o->world_rect());
  for (size_t i = 0; i < o->child_count(); ++i) draw_object(o->child(i), alpha, here);
  if (mask) r_.pop_clip();
}

namespace {
// A running 64-bit hash over bytes. The order of the add calls counts, so values have to be fed in
// the same sequence each time.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the raw bytes, so use it only for types without padding: padding may differ between
  // equal values.
  template <typename T>
  void pod(const T& v) { add(&v, sizeof v); }
  // The length keeps neighbouring strings apart: "ab" then "c" would otherwise feed the same bytes
  // as "a" then "bc".
  void str(const std::string& s) { add(s.data(), s.size()); pod(s.size()); }
  // Fractions are cut off, so a move from 10.2 to 10.9 leaves the hash as it was.
  void rect(const Rect& r) { pod(int(r.x)); pod(int(r.y)); pod(int(r.w)); pod(int(r.h)); }
  void color(Color c) { pod(c.r8()); pod(c.g8()); pod(c.b8()); pod(c.a8()); }
};

// The smallest rectangle around both. An empty one is ignored, so a union can start from an empty
// rectangle without being pulled towards the origin.
Rect unite(const Rect& a, const Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  float x0 = std::fmin(a.x, b.x), y0 = std::fmin(a.y, b.y);
  float x1 = std::fmax(a.x + a.w, b.x + b.w), y1 = std::fmax(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Walks the tree the way draw_object() does and records, per drawing object, what decides its
// pixels in output units.
struct DigestWalk {
  const Letterbox& lb;
  FrameDigest& out;
  Digest frame;
  std::vector<Rect> clips;  // output pixels

  Rect clip() const { return clips.empty() ? lb.viewport() : clips.back(); }

  // The skips, alpha rules and tints have to match draw_object(), including its 0.001 thresholds.
  // An object that draws nothing itself adds no item but still passes its alpha, anchor and clip
  // on.
  void object(const Object* o, float alpha, const Anchor& parent) {
    if (!o->active_self() || o->destroyed()) return;
    if (auto* g = o->get_component<CanvasGroup>(); g && g->enabled())
      alpha = g->ignore_parent_groups ? g->alpha : alpha * g->alpha;
    if (alpha <= 0.001f) return;
    Anchor here;
    const Placement pl = place(o, lb, parent, &here);
    Color button_tint = Color::white();
    if (auto* b = o->get_component<Button>(); b && b->enabled()) {
      if (!b->effectively_interactable()) button_tint = b->disabled_tint;
      else if (b->pressed) button_tint = b->pressed_tint;
    }
    Digest d;
    bool draws = false, text = false;
    const Rect out = lb.to_output(pl.dst);
    d.rect(out);
    // SVGs are rasterised at the rectangle's rounded size, which can change without its edges.
    d.pod(int(std::lround(pl.dst.w * lb.scale)));
    d.pod(int(std::lround(pl.dst.h * lb.scale)));
    d.pod(Color::to8(alpha));
    d.pod(pl.rotation);
    if (pl.rotation != 0) {
      // Rotated pictures land on fractional positions.
      d.pod(pl.dst);
      d.pod(pl.pivot);
    }
    for (auto& c : o->components()) {
      if (!c->enabled() || !alive(c.get())) continue;
      if (auto* img = dynamic_cast<const Image*>(c.get())) {
        Color tint{img->color.r * button_tint.r, img->color.g * button_tint.g, img->color.b * button_tint.b,
                   img->color.a * button_tint.a};
        if (tint.a <= 0.001f) continue;
        draws = true;
        d.color(tint);
        // Only the path counts, not the pixels behind it. A sharper raster that arrives later
        // leaves the digest alone; Renderer::take_arrived_areas() reports those places.
        d.str(img->src);
        d.pod(img->preserve_aspect);
        d.pod(img->corner_radius);
      } else if (auto* t = dynamic_cast<const Text*>(c.get())) {
        if (t->text.empty() || t->visible_chars == 0) continue;
        draws = text = true;
        d.str(t->text);
        d.pod(t->visible_chars);
        d.pod(t->font_size);
        d.color(t->color);
        d.color(button_tint);
        d.pod(t->align);
        d.pod(t->valign);
        d.pod(t->line_spacing);
        d.pod(t->wrap);
      } else if (auto* own = dynamic_cast<const Drawable*>(c.get())) {
        draws = true;
        // A Drawable's digest() has to change whenever its draw() would show something else, or
        // the change is not repainted.
        d.pod(own->digest());
      }
    }
    if (draws) {
      // The clip is part of the hash because a mask that moves or resizes uncovers other pixels
      // even when the object stays put.
      d.rect(clip());
      Rect bounds;
      if (text) {
        // Glyphs may reach past their box (unwrapped lines, overhangs): the whole clip.
        bounds = clip();
      } else if (pl.rotation != 0) {
        // A rotated rectangle stays within the circle through its corners around the pivot.
        const Vec2 pv{pl.dst.x + pl.pivot.x * pl.dst.w, pl.dst.y + pl.pivot.y * pl.dst.h};
        // The farther edge on each axis gives the farthest corner: a 30 x 40 rectangle turned
        // about its centre has dx 15 and dy 20, so a radius of 25. Two output pixels are added,
        // converted to canvas units.
        const float dx = std::fmax(pv.x - pl.dst.x, pl.dst.x + pl.dst.w - pv.x);
        const float dy = std::fmax(pv.y - pl.dst.y, pl.dst.y + pl.dst.h - pv.y);
        const float r = std::sqrt(dx * dx + dy * dy) + 2 / std::fmax(lb.scale, 0.01f);
        bounds = lb.to_output(Rect{pv.x - r, pv.y - r, 2 * r, 2 * r}).intersect(clip());
      } else {
        bounds = Rect{out.x - 1, out.y - 1, out.w + 2, out.h + 2}.intersect(clip());
      }
      out_item(o, d.h, bounds);
    }
    const bool mask = [&] {
      auto* m = o->get_component<RectMask>();
      return m && m->enabled();
    }();
    // Pushed after this object's item is recorded, as in draw_object(), so the mask applies to the
    // children alone.
    if (mask) clips.push_back(lb.to_output(o->world_rect()).intersect(clip()));
    for (size_t i = 0; i < o->child_count(); ++i) object(o->child(i), alpha, here);
    if (mask) clips.pop_back();
  }

  // Items keep drawing order, which lets two digests be compared index by index. The object's
  // address enters the frame hash, so hashes are comparable only within one run of the program.
  void out_item(const Object* o, uint64_t h, const Rect& bounds) {
    out.items.push_back({o, h, bounds});
    frame.pod(o);
    frame.pod(h);
  }
};
}  // namespace

// Gives one rectangle around everything that changed, in output pixels. When nothing changed it
// returns false and leaves `area` untouched.
bool FrameDigest::changed_area(const FrameDigest& before, const FrameDigest& now, Rect* area) {
  if (before.hash == now.hash && before.output_width == now.output_width &&
      before.output_height == now.output_height)
    return false;
  const Rect whole{0, 0, float(now.output_width), float(now.output_height)};
  Rect changed;
  // Items can be paired by index only if the same objects draw in the same order. One object
  // added, removed or reordered breaks the pairing, and then the whole output counts as changed.
  bool same_objects = before.items.size() == now.items.size() &&
                      before.output_width == now.output_width &&
                      before.output_height == now.output_height;
  for (size_t i = 0; same_objects && i < now.items.size(); ++i) {
    const Item &a = before.items[i], &b = now.items[i];
    if (a.object != b.object) same_objects = false;
    else if (a.hash != b.hash) changed = unite(changed, unite(a.bounds, b.bounds));
  }
  if (!same_objects) changed = whole;
  // Whole pixels, inside the output.
  const float x0 = std::floor(changed.x), y0 = std::floor(changed.y);
  const float x1 = std::ceil(changed.x + changed.w), y1 = std::ceil(changed.y + changed.h);
  changed = Rect{x0, y0, x1 - x0, y1 - y0}.intersect(whole);
  if (area) *area = changed;
  return true;
}

// Like changed_area(), but keeps distant changes apart. On true the list holds at least one
// rectangle; on false it is not touched.
bool FrameDigest::changed_areas(const FrameDigest& before, const FrameDigest& now, std::vector<Rect>* areas) {
  Rect whole_change;
  if (!changed_area(before, now, &whole_change)) return false;
  areas->clear();
  const Rect whole{0, 0, float(now.output_width), float(now.output_height)};
  auto pixels = [&](Rect r) {
    // Rounds outwards so that partly covered pixels are included: x = 10.3 with width 5.2 ends at
    // 15.5 and becomes 10 to 16.
    const float x0 = std::floor(r.x), y0 = std::floor(r.y);
    const float x1 = std::ceil(r.x + r.w), y1 = std::ceil(r.y + r.h);
    return Rect{x0, y0, x1 - x0, y1 - y0}.intersect(whole);
  };
  bool same_objects = before.items.size() == now.items.size();
  for (size_t i = 0; same_objects && i < now.items.size(); ++i) {
    const Item &a = before.items[i], &b = now.items[i];
    if (a.object != b.object) same_objects = false;
    else if (a.hash != b.hash) {
      // Both places are needed: the old one to erase the object, the new one to show it.
      const Rect r = pixels(unite(a.bounds, b.bounds));
      if (r.w > 0 && r.h > 0) areas->push_back(r);
    }
  }
  if (!same_objects) {
    areas->assign(1, whole_change);
    return true;
  }
  merge(*areas);
  // Beyond six pieces, a single rectangle around all the changes takes their place.
  if (areas->size() > 6) areas->assign(1, whole_change);
  // Changes that lie wholly outside the output leave no piece. An empty list would make
  // begin_frame() redraw everything, so the empty rectangle is passed on instead.
  if (areas->empty()) areas->assign(1, whole_change);
  return true;
}

// Joins rectangles that overlap or lie less than 8 pixels apart on both axes, until no such pair
// is left. This also keeps the promise begin_frame() asks for, that areas do not overlap.
void FrameDigest::merge(std::vector<Rect>& areas) {
  auto near = [](const Rect& a, const Rect& b) {
    const float m = 8;
    return a.x - m < b.x + b.w && b.x - m < a.x + a.w && a.y - m < b.y + b.h && b.y - m < a.y + a.h;
  };
  std::erase_if(areas, [](const Rect& r) { return r.w <= 0 || r.h <= 0; });
  // Starts over after each join, because the grown rectangle may now reach one that was already
  // checked. Each join removes an entry, so the loop ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size() && !merged; ++i)
      for (size_t j = i + 1; j < areas.size(); ++j)
        if (near(areas[i], areas[j])) {
          areas[i] = unite(areas[i], areas[j]);
          areas.erase(areas.begin() + long(j));
          merged = true;
          break;
        }
  }
}

FrameDigest SceneDrawer::digest(const Letterbox& lb) {
  FrameDigest fd;
  fd.output_width = lb.output_width;
  fd.output_height = lb.output_height;
  DigestWalk walk{lb, fd, {}, {}};
  for (Object* root : SceneManager::instance().draw_roots()) walk.object(root, 1.f, Anchor{});
  if (ScreenCover::color.a > 0.001f) {
    Digest d;
    d.color(ScreenCover::color);
    // The cover has no object, so its item carries null. Its appearing or vanishing changes the
    // item count and repaints everything; during a fade only its hash changes, over the viewport.
    walk.out_item(nullptr, d.h, lb.viewport());
  }
  fd.hash = walk.frame.h;
  return fd;
}

// Taken at the canvas's own size, so the result does not depend on the window's.
uint64_t SceneDrawer::signature() {
  return digest(Letterbox::fit(int(kCanvasWidth), int(kCanvasHeight))).hash;
}

// Scales by the tighter axis and centres the rest: a 200 x 100 picture in a 100 x 100 box gets k =
// 0.5 and becomes 100 x 50, moved down by 25. A size of zero or less returns the box unchanged.
Rect SceneDrawer::fit_keeping_aspect(const Rect& dst, int tw, int th) {
  if (tw <= 0 || th <= 0) return dst;
  const float k = std::min(dst.w / float(tw), dst.h / float(th));
  const float w = float(tw) * k, h = float(th) * k;
  return {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
}

// Reports the SVG images under the roots. Inactive objects are visited too and marked as not
// shown, so that pictures can be prepared before their window opens; only destroyed branches are
// skipped.
void SceneDrawer::each_picture(const std::vector<Object*>& roots, const Letterbox& lb,
                               const std::function<void(const PictureUse&)>& f) {
  std::function<void(const Object*, const Anchor&, bool, const Rect&)> walk =
      [&](const Object* o, const Anchor& parent, bool visible, const Rect& clip) {
        if (o->destroyed()) return;
        visible = visible && o->active_self();
        Anchor here;
        const Placement pl = place(o, lb, parent, &here);
        for (auto& c : o->components())
          if (auto* img = dynamic_cast<const Image*>(c.get());
              img && !img->src.empty() && TextureCache::is_svg(img->src)) {
            const Rect out = lb.to_output(pl.dst);
            // Tested against the unrotated box, which says little about a turned picture, so
            // rotated ones count as in view below.
            const Rect seen = out.intersect(clip);
            if (out.w > 0 && out.h > 0)
              f(PictureUse{img->src, pl.dst, int(out.w), int(out.h), img->preserve_aspect, visible,
                           pl.rotation != 0 || (seen.w > 0 && seen.h > 0)});
          }
        Rect inner = clip;
        if (auto* m = o->get_component<RectMask>(); m && m->enabled()) inner = lb.to_output(o->world_rect()).intersect(clip);
        for (size_t i = 0; i < o->child_count(); ++i) walk(o->child(i), here, visible, inner);
      };
  for (const Object* root : roots) walk(root, Anchor{}, true, lb.viewport());
}

namespace {
// The output size a picture is drawn at: its box, or for a preserve-aspect picture the fit of its
// own shape (known without rasterising when it was baked). False when there is nothing to ask for.
bool prefetch_size(const PictureUse& p, const Letterbox& lb, TextureCache& cache, int& w, int& h) {
  // Has to arrive at the size draw_object() will ask for, or the prefetched raster is not the one
  // the draw needs.
  w = p.width, h = p.height;
  if (!p.preserve_aspect) return true;
  auto natural = cache.natural_size(p.src);
  if (!natural) return false;
  const Rect out = lb.to_output(SceneDrawer::fit_keeping_aspect(p.dst, natural->first, natural->second));
  w = int(out.w), h = int(out.h);
  return w > 0 && h > 0;
}
}  // namespace

// Sorts the pictures by urgency first and requests them afterwards, because the tree order says
// nothing about which ones matter soonest.
void SceneDrawer::prefetch_scene() {
  struct Want {
    std::string src;
    int w, h;
  };
  std::vector<Want> shown, hidden, away;
  const Letterbox& lb = r_.letterbox();
  TextureCache& cache = r_.textures();
  each_picture(SceneManager::instance().draw_roots(), lb, [&](const PictureUse& p) {
    int w = 0, h = 0;
    if (!prefetch_size(p, lb, cache, w, h)) return;
    // What is on screen first, then windows and close-ups to come, then what is scrolled away.
    (p.shown && p.in_view ? shown : p.shown ? away : hidden).push_back({std::string(p.src), w, h});
  });
  // Prefetching may claim at most half the cache's budget.
  size_t room = cache.budget() / 2;
  for (auto* list : {&shown, &hidden, &away})
    for (const Want& w : *list) {
      // Four bytes a pixel, so 512 x 512 needs 1 MiB. The first picture that does not fit ends the
      // prefetch, including the less urgent lists.
      if (size_t(w.w) * size_t(w.h) * 4 > room) return;
      // The min keeps the unsigned `room` from wrapping round to a huge value when prefetch()
      // reports more than is left.
      room -= std::min(room, cache.prefetch(w.src, w.w, w.h));
    }
}

// Asks only for active pictures in view and, unlike prefetch_scene(), sets no limit from the
// budget.
void SceneDrawer::prefetch_shown() {
  const Letterbox& lb = r_.letterbox();
  TextureCache& cache = r_.textures();
  bool queued = false;
  each_picture(SceneManager::instance().draw_roots(), lb, [&](const PictureUse& p) {
    if (!p.shown || !p.in_view) return;
    int w = 0, h = 0;
    if (!prefetch_size(p, lb, cache, w, h)) return;
    if (cache.prefetch(p.src, w, h) > 0) queued = true;
  });
  if (queued) cache.finish_baked();
}

void SceneDrawer::draw_frame(const Rect* area) {
  // A null area becomes an empty list, which begin_frame() takes as the whole output.
  if (area) draw_frame(std::vector<Rect>{*area});
  else draw_frame(std::vector<Rect>{});
}

void SceneDrawer::draw_frame(const std::vector<Rect>& areas) {
  draws_ = 0;
  // Comes before any drawing: it refreshes the letterbox that place() snaps to and resets the
  // clips. Presenting is left to the caller.
  r_.begin_frame(Color::black(), areas);
  const auto roots = SceneManager::instance().draw_roots();
  // Full-screen ads sit above the fade cover: the cover is up while a scene change shows one.
  for (Object* root : roots)
    if (root->sort_order < ScreenCover::kDrawnAboveSortOrder) draw_object(root, 1.f, Anchor{});
  // The same threshold as in digest(), so the cover is drawn exactly when it is recorded there.
  if (ScreenCover::color.a > 0.001f) {
    r_.fill_rect({0, 0, kCanvasWidth, kCanvasHeight}, ScreenCover::color);
    ++draws_;
  }
  for (Object* root : roots)
    if (root->sort_order >= ScreenCover::kDrawnAboveSortOrder) draw_object(root, 1.f, Anchor{});
}

}  // namespace engine
