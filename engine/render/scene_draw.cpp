#include "engine/render/scene_draw.hpp"

#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"

#include <SDL2/SDL_image.h>

#include <cmath>
#include <string>

namespace engine {

SceneDrawer::~SceneDrawer() {
  for (auto& [k, t] : rounded_)
    if (t.sdl) SDL_DestroyTexture(t.sdl);
}

// A white rounded rectangle at output size, tinted when drawn; rasterised once per size.
const Texture* SceneDrawer::rounded(int w, int h, int radius) {
  w = std::max(1, w), h = std::max(1, h);
  radius = std::min(radius, std::min(w, h) / 2);
  auto key = std::make_tuple(w, h, radius);
  if (auto it = rounded_.find(key); it != rounded_.end()) return &it->second;
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" +
                    std::to_string(h) + "'><rect x='0' y='0' width='" + std::to_string(w) + "' height='" +
                    std::to_string(h) + "' rx='" + std::to_string(radius) + "' fill='#ffffff'/></svg>";
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), int(svg.size()));
  SDL_Surface* s = IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  Texture t;
  if (s) {
    t.sdl = SDL_CreateTextureFromSurface(r_.sdl(), s);
    t.width = s->w;
    t.height = s->h;
    SDL_FreeSurface(s);
    if (t.sdl) SDL_SetTextureBlendMode(t.sdl, SDL_BLENDMODE_BLEND);
  }
  return &(rounded_[key] = t);
}

namespace {
struct Placement {
  Rect dst;       // unrotated rectangle on the canvas
  float rotation;
  Vec2 pivot;
};

Placement place(const Object* o) {
  float rot = 0, sx = 1, sy = 1;
  for (const Object* p = o; p; p = p->parent()) {
    rot += p->rect().rotation;
    sx *= p->rect().scale.x;
    sy *= p->rect().scale.y;
  }
  Vec2 s = o->size();
  Vec2 wp = o->world_position();
  const Vec2 pv = o->rect().pivot;
  float w = s.x * std::fabs(sx), h = s.y * std::fabs(sy);
  return {{wp.x - pv.x * w, wp.y - pv.y * h, w, h}, rot, pv};
}
}  // namespace

void SceneDrawer::draw_object(Object* o, float alpha) {
  if (!o->active_self() || o->destroyed()) return;
  if (auto* g = o->get_component<CanvasGroup>(); g && g->enabled()) {
    alpha = g->ignore_parent_groups ? g->alpha : alpha * g->alpha;
  }
  if (alpha <= 0.001f) return;
  const Placement pl = place(o);
  DrawParams dp;
  dp.alpha = alpha;
  dp.rotation = pl.rotation;
  dp.pivot = pl.pivot;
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
          const float scale = r_.letterbox().scale;
          const Texture* t = rounded(int(std::lround(dst.w * scale)), int(std::lround(dst.h * scale)),
                                     int(std::lround(img->corner_radius * scale)));
          r_.draw_texture(t, dst, dp);
        } else {
          r_.fill_rect(dst, dp.tint, DrawParams{Color::white(), dp.alpha, dp.rotation, dp.pivot});
        }
      } else {
        if (img->preserve_aspect) {
          if (const Texture* t = r_.textures().get(img->src); t && t->width > 0 && t->height > 0) {
            const float k = std::min(dst.w / t->width, dst.h / t->height);
            const float w = t->width * k, h = t->height * k;
            dst = {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
          }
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
      DrawParams tp = dp;
      tp.tint = button_tint;
      r_.draw_text(txt->text, st, pl.dst, tp, txt->visible_chars);
      ++draws_;
    }
  }
  const bool mask = [&] {
    auto* m = o->get_component<RectMask>();
    return m && m->enabled();
  }();
  if (mask) r_.push_clip(o->world_rect());
  for (size_t i = 0; i < o->child_count(); ++i) draw_object(o->child(i), alpha);
  if (mask) r_.pop_clip();
}

namespace {
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void pod(const T& v) { add(&v, sizeof v); }
  void str(const std::string& s) { add(s.data(), s.size()); pod(s.size()); }
};

void digest_object(const Object* o, Digest& d) {
  if (!o->active_self() || o->destroyed()) return;
  d.pod(o);
  const auto& r = o->rect();
  d.pod(r.anchor_min); d.pod(r.anchor_max); d.pod(r.pivot); d.pod(r.pos); d.pod(r.size); d.pod(r.scale); d.pod(r.rotation);
  for (auto& c : o->components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<const CanvasGroup*>(c.get())) d.pod(g->alpha);
    if (auto* gr = dynamic_cast<const Graphic*>(c.get())) d.pod(gr->color);
    if (auto* img = dynamic_cast<const Image*>(c.get())) d.str(img->src);
    if (auto* t = dynamic_cast<const Text*>(c.get())) { d.str(t->text); d.pod(t->visible_chars); d.pod(t->font_size); }
    if (auto* b = dynamic_cast<const Button*>(c.get())) { d.pod(b->pressed); d.pod(b->effectively_interactable()); }
  }
  d.pod(o->child_count());
  for (size_t i = 0; i < o->child_count(); ++i) digest_object(o->child(i), d);
}
}  // namespace

uint64_t SceneDrawer::signature() {
  Digest d;
  for (Object* root : SceneManager::instance().draw_roots()) digest_object(root, d);
  d.pod(ScreenCover::color);
  return d.h;
}

void SceneDrawer::draw_frame() {
  draws_ = 0;
  r_.begin_frame(Color::black());
  const auto roots = SceneManager::instance().draw_roots();
  for (Object* root : roots)
    if (root->sort_order < ScreenCover::kDrawnAboveSortOrder) draw_object(root, 1.f);
  if (ScreenCover::color.a > 0.001f) {
    r_.fill_rect({0, 0, kCanvasWidth, kCanvasHeight}, ScreenCover::color);
    ++draws_;
  }
  for (Object* root : roots)
    if (root->sort_order >= ScreenCover::kDrawnAboveSortOrder) draw_object(root, 1.f);
}

}  // namespace engine
