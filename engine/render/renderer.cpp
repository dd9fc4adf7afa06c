#include "engine/render/renderer.hpp"

#include "engine/core/log.hpp"

#include <SDL2/SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The output pixels a copy onto `out` may touch: the rectangle (a rotated one: the circle through
// its corners around the pivot) with a pixel of filtering around it.
Rect touched(const Rect& out, float rotation, Vec2 pivot_out) {
  Rect box = out;
  if (rotation != 0) {
    const float dx = std::fmax(pivot_out.x - out.x, out.x + out.w - pivot_out.x);
    const float dy = std::fmax(pivot_out.y - out.y, out.y + out.h - pivot_out.y);
    const float r = std::sqrt(dx * dx + dy * dy);
    box = {pivot_out.x - r, pivot_out.y - r, 2 * r, 2 * r};
  }
  const float x0 = std::floor(box.x) - 1, y0 = std::floor(box.y) - 1;
  return {x0, y0, std::ceil(box.x + box.w) + 1 - x0, std::ceil(box.y + box.h) + 1 - y0};
}
bool same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool inside(const Rect& a, const Rect& b) { return same(a.intersect(b), a); }

double ms_since(uint64_t t0) {
  return double(SDL_GetPerformanceCounter() - t0) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

Rect bounding(const Rect& a, const Rect& b) {
  const float x0 = std::fmin(a.x, b.x), y0 = std::fmin(a.y, b.y);
  return {x0, y0, std::fmax(a.x + a.w, b.x + b.w) - x0, std::fmax(a.y + a.h, b.y + b.h) - y0};
}

}  // namespace

std::unique_ptr<Renderer> Renderer::create(const RendererOptions& options) {
  std::unique_ptr<Renderer> r(new Renderer);
  // Without this SDL backs a window's surface with an OpenGL context; on a machine without a GPU
  // that loads Mesa's llvmpipe, which triples the time to the first frame and the memory.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The software renderer everywhere: the same pixels in a window as in a headless screenshot.
  // An SDL_RENDER_DRIVER set in the environment still wins.
  if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER)) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  IMG_Init(IMG_INIT_PNG);

  if (options.headless) {
    int w = options.width > 0 ? options.width : int(kCanvasWidth);
    int h = options.height > 0 ? options.height : int(kCanvasHeight);
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!r->surface_) {
      log::error("render", "cannot make a {}x{} offscreen surface: {}", w, h, SDL_GetError());
      return nullptr;
    }
    r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      log::error("render", "cannot start SDL video: {}", SDL_GetError());
      return nullptr;
    }
    r->video_started_ = true;
    int w = options.width, h = options.height;
    if (w <= 0 || h <= 0) {
      SDL_Rect usable{0, 0, 0, 0};
      h = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 ? int(usable.h * 0.85f) : 800;
      w = int(std::lround(h * kCanvasWidth / kCanvasHeight));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    r->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!r->window_) {
      log::error("render", "cannot open a {}x{} window: {}", w, h, SDL_GetError());
      return nullptr;
    }
    r->renderer_ = SDL_CreateRenderer(r->window_, -1, 0);
  }
  if (!r->renderer_) {
    log::error("render", "cannot make a renderer: {}", SDL_GetError());
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
  r->white_ = SDL_CreateTexture(r->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                1, 1);
  if (r->white_) {
    const uint32_t white = 0xFFFFFFFFu;
    SDL_UpdateTexture(r->white_, nullptr, &white, 4);
    SDL_SetTextureBlendMode(r->white_, SDL_BLENDMODE_BLEND);
  }
  r->textures_ = std::make_unique<TextureCache>(r->renderer_);
  r->texts_ = std::make_unique<TextCache>(r->renderer_, options.font_file);
  r->refresh_letterbox();
  r->frame_area_ = {0, 0, float(r->letterbox_.output_width), float(r->letterbox_.output_height)};
  r->clip_out_ = r->letterbox_.viewport();
  return r;
}

Renderer::~Renderer() {
  // Textures belong to the SDL renderer: free them while it still exists.
  texts_.reset();
  textures_.reset();
  if (white_) SDL_DestroyTexture(white_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Renderer::refresh_letterbox() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w != letterbox_.output_width || h != letterbox_.output_height)
    letterbox_ = Letterbox::fit(w, h);
}

Vec2 Renderer::window_to_canvas(Vec2 p) const {
  if (window_) {
    // Window coordinates are screen points; on a high-density display the output has more pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww > 0 && wh > 0)
      p = {p.x * float(letterbox_.output_width) / float(ww),
           p.y * float(letterbox_.output_height) / float(wh)};
  }
  return letterbox_.to_canvas(p);
}

Vec2 Renderer::touch_to_canvas(Vec2 n) const {
  return letterbox_.to_canvas({n.x * float(letterbox_.output_width),
                               n.y * float(letterbox_.output_height)});
}

void Renderer::set_fullscreen(bool on) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    log::warn("render", "fullscreen {}: {}", on ? "on" : "off", SDL_GetError());
}

bool Renderer::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Renderer::begin_frame(Color background, const Rect* area) {
  if (area) begin_frame(background, std::vector<Rect>{*area});
  else begin_frame(background, std::vector<Rect>{});
}

void Renderer::begin_frame(Color background, const std::vector<Rect>& areas) {
  refresh_letterbox();
  texts_->next_frame();
  textures_->next_frame();
  if (!clips_.empty()) {
    log::warn("render", "{} clip rectangle(s) still pushed at the start of a frame", clips_.size());
    clips_.clear();
  }
  const Rect whole{0, 0, float(letterbox_.output_width), float(letterbox_.output_height)};
  frame_areas_.clear();
  frame_area_ = areas.empty() ? whole : Rect{};
  for (const Rect& a : areas) {
    const Rect in = a.intersect(whole);
    if (in.w <= 0 || in.h <= 0) continue;
    frame_areas_.push_back(in);
    frame_area_ = frame_area_.w > 0 && frame_area_.h > 0 ? bounding(frame_area_, in) : in;
  }
  // One area is simply the frame's clip; several are each drawn into in turn (see each_area()).
  if (frame_areas_.size() < 2) frame_areas_.clear();
  drew_stand_in_ = false;
  cost_ = {};
  if (areas.empty()) stood_in_.clear();  // a whole frame: what it draws from stand-ins is noted anew
  const Rect vp = letterbox_.viewport();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  if (areas.empty()) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_Rect v{int(vp.x), int(vp.y), int(vp.w), int(vp.h)};
    SDL_SetRenderDrawColor(renderer_, background.r8(), background.g8(), background.b8(), 255);
    SDL_RenderFillRect(renderer_, &v);
  } else {
    // SDL_RenderClear ignores the clip rectangle: fill each area instead.
    for (const Rect& f : frame_areas_.empty() ? std::vector<Rect>{frame_area_} : frame_areas_) {
      SDL_Rect a{int(f.x), int(f.y), int(f.w), int(f.h)};
      SDL_RenderSetClipRect(renderer_, &a);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderFillRect(renderer_, &a);
      const Rect in = vp.intersect(f);
      SDL_Rect v{int(in.x), int(in.y), int(in.w), int(in.h)};
      SDL_SetRenderDrawColor(renderer_, background.r8(), background.g8(), background.b8(), 255);
      if (in.w > 0 && in.h > 0) SDL_RenderFillRect(renderer_, &v);
    }
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  apply_clip();
}

void Renderer::push_clip(const Rect& r) {
  Rect canvas{0, 0, letterbox_.canvas_width, letterbox_.canvas_height};
  clips_.push_back((clips_.empty() ? canvas : clips_.back()).intersect(r));
  apply_clip();
}

void Renderer::pop_clip() {
  if (clips_.empty()) {
    log::warn("render", "pop_clip without a pushed clip");
    return;
  }
  clips_.pop_back();
  apply_clip();
}

bool Renderer::clip_empty() const {
  return (!clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0)) ||
         frame_area_.w <= 0 || frame_area_.h <= 0;
}

void Renderer::apply_clip() {
  Rect canvas{0, 0, letterbox_.canvas_width, letterbox_.canvas_height};
  clip_out_ = letterbox_.to_output(clips_.empty() ? canvas : clips_.back())
                  .intersect(letterbox_.viewport())
                  .intersect(frame_area_);
  SDL_Rect c{int(clip_out_.x), int(clip_out_.y), int(clip_out_.w), int(clip_out_.h)};
  SDL_RenderSetClipRect(renderer_, &c);
}

template <typename Draw>
void Renderer::each_area(const Rect& touches, Draw&& draw) {
  // Nothing of it is in this frame's clip: no draw for SDL to queue, clip and throw away.
  const Rect in = touches.intersect(clip_out_);
  if (in.w <= 0 || in.h <= 0) return;
  if (frame_areas_.empty()) {
    draw();
    return;
  }
  // Several areas of a partial frame: the draw goes to each one it reaches, clipped to it. The
  // areas do not overlap, so no pixel is blended twice.
  bool clipped = false;
  for (const Rect& f : frame_areas_) {
    const Rect c = clip_out_.intersect(f);
    const Rect hit = touches.intersect(c);
    if (hit.w <= 0 || hit.h <= 0) continue;
    SDL_Rect r{int(c.x), int(c.y), int(c.w), int(c.h)};
    SDL_RenderSetClipRect(renderer_, &r);
    clipped = true;
    draw();
  }
  if (clipped) {
    SDL_Rect r{int(clip_out_.x), int(clip_out_.y), int(clip_out_.w), int(clip_out_.h)};
    SDL_RenderSetClipRect(renderer_, &r);
  }
}

void Renderer::copy(SDL_Texture* tex, const SDL_Rect* src, const Rect& out, Vec2 pivot_out,
                    const DrawParams& params, Color tint, const Texture* picture) {
  if (!tex || clip_empty() || out.w <= 0 || out.h <= 0) return;
  Color c = multiply(tint, params.tint);
  float alpha = c.a * params.alpha;
  if (alpha <= 0) return;
  if (draw_log_) {
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    std::fprintf(draw_log_, "copy %s %d %d %d %d %d %d %d %d %d %d %d %d %d %d %g %d\n",
                 log_source_.empty() ? "-" : log_source_.c_str(), tw, th, src ? src->x : 0,
                 src ? src->y : 0, src ? src->w : tw, src ? src->h : th, int(out.x), int(out.y),
                 int(out.w), int(out.h), c.r8(), c.g8(), c.b8(), Color::to8(alpha), params.rotation,
                 (params.flip_x ? 1 : 0) | (params.flip_y ? 2 : 0));
  }
  SDL_SetTextureColorMod(tex, c.r8(), c.g8(), c.b8());
  SDL_SetTextureAlphaMod(tex, Color::to8(alpha));
  int flip = (params.flip_x ? SDL_FLIP_HORIZONTAL : 0) | (params.flip_y ? SDL_FLIP_VERTICAL : 0);
  // A wholly opaque picture drawn untinted, unfaded and unturned covers what is under it: copied
  // plainly it gives the blend's pixels without blending each one (and a stretched copy then
  // needs no scratch surface when the output has the picture's format). A picture opaque but for
  // some parts, copied at its own size, is copied part by part, only the parts with any
  // transparency blended. Anything faded, tinted or turned blends.
  const bool untouched = picture && params.rotation == 0 && flip == 0 && Color::to8(alpha) == 255 &&
                         c.r8() == 255 && c.g8() == 255 && c.b8() == 255;
  const bool plain = untouched && picture->opaque;
  const bool in_parts = untouched && !plain && !picture->parts.empty() && !src &&
                        int(out.w) == picture->width && int(out.h) == picture->height;
  if (plain) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  each_area(touched(out, params.rotation, pivot_out), [&] {
    if (in_parts) {
      const int ox = int(out.x), oy = int(out.y);
      for (const Texture::Part& p : picture->parts) {
        const Rect hit = Rect{float(ox + p.rect.x), float(oy + p.rect.y), float(p.rect.w), float(p.rect.h)}.intersect(clip_out_);
        if (hit.w <= 0 || hit.h <= 0) continue;
        SDL_SetTextureBlendMode(tex, p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_Rect d{ox + p.rect.x, oy + p.rect.y, p.rect.w, p.rect.h};
        SDL_RenderCopy(renderer_, tex, &p.rect, &d);
      }
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    } else if (params.rotation == 0 && flip == 0) {
      SDL_Rect d{int(out.x), int(out.y), int(out.w), int(out.h)};
      SDL_RenderCopy(renderer_, tex, src, &d);
    } else {
      SDL_FRect d{out.x, out.y, out.w, out.h};
      SDL_FPoint centre{pivot_out.x - out.x, pivot_out.y - out.y};
      SDL_RenderCopyExF(renderer_, tex, src, &d, params.rotation, &centre, SDL_RendererFlip(flip));
    }
  });
  if (plain) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
}

void Renderer::draw_texture(const Texture* texture, const Rect& dst, const DrawParams& params) {
  if (!texture) return;
  if (draw_log_ && !logging_image_) log_source_.clear();
  Vec2 pivot{dst.x + params.pivot.x * dst.w, dst.y + params.pivot.y * dst.h};
  copy(texture->sdl, nullptr, letterbox_.to_output(dst), letterbox_.to_output(pivot), params,
       Color::white(), texture);
}

void Renderer::draw_image(std::string_view path, const Rect& dst, const DrawParams& params) {
  if (clip_empty()) return;
  if (params.rotation == 0) {
    // Wholly outside the clip (scrolled out of its view, off the canvas): nothing to load. Only
    // the clip counts, not a partial redraw's area, so pictures on screen stay in use.
    Rect canvas{0, 0, letterbox_.canvas_width, letterbox_.canvas_height};
    const Rect seen = letterbox_.to_output(clips_.empty() ? canvas : clips_.back()).intersect(letterbox_.viewport());
    const Rect out = letterbox_.to_output(dst).intersect(seen);
    if (out.w <= 0 || out.h <= 0) return;
  }
  const Texture* tex = nullptr;
  if (TextureCache::is_svg(path)) {
    // At the size of the pixels it covers, so that it is copied, not stretched (stretching a
    // blended picture costs a scratch surface and a filter pass). The scene drawer puts objects
    // on whole output pixels, so a sliding picture keeps one size.
    const Rect out = letterbox_.to_output(dst);
    int w = int(out.w), h = int(out.h);
    if (w <= 0 || h <= 0) return;
    const uint64_t t0 = SDL_GetPerformanceCounter();
    tex = textures_->get(path, w, h);
    cost_.picture_ms += ms_since(t0);
    note_stand_in(path, w, h, dst, params);
    if (tex && (tex->width != w || tex->height != h)) ++cost_.stretched;
  } else {
    const uint64_t t0 = SDL_GetPerformanceCounter();
    tex = textures_->get(path);
    cost_.picture_ms += ms_since(t0);
  }
  if (draw_log_) log_source_ = std::string(path);
  logging_image_ = true;
  draw_texture(tex, dst, params);
  logging_image_ = false;
}


void Renderer::note_stand_in(std::string_view path, int w, int h, const Rect& dst, const DrawParams& params) {
  if (!textures_->served_stand_in() && stood_in_.empty()) return;
  Rect canvas{0, 0, letterbox_.canvas_width, letterbox_.canvas_height};
  const Rect seen = letterbox_.to_output(clips_.empty() ? canvas : clips_.back()).intersect(letterbox_.viewport());
  const Vec2 pivot{dst.x + params.pivot.x * dst.w, dst.y + params.pivot.y * dst.h};
  const Rect out = touched(letterbox_.to_output(dst), params.rotation, letterbox_.to_output(pivot)).intersect(seen);
  if (out.w <= 0 || out.h <= 0) return;
  if (textures_->served_stand_in()) {
    drew_stand_in_ = true;
    auto& areas = stood_in_[textures_->last_key()];
    if (std::none_of(areas.begin(), areas.end(), [&](const Rect& a) { return same(a, out); })) areas.push_back(out);
    return;
  }
  // Drawn at its own size: the areas this frame painted over show it now.
  auto it = stood_in_.find(TextureCache::svg_key(path, w, h));
  if (it == stood_in_.end()) return;
  std::erase_if(it->second, [&](const Rect& a) {
    if (frame_areas_.empty()) return inside(a, frame_area_);
    return std::any_of(frame_areas_.begin(), frame_areas_.end(), [&](const Rect& f) { return inside(a, f); });
  });
  if (it->second.empty()) stood_in_.erase(it);
}

std::vector<Rect> Renderer::take_arrived_areas() {
  std::vector<Rect> areas;
  for (const std::string& key : textures_->take_arrived()) {
    auto it = stood_in_.find(key);
    if (it == stood_in_.end()) continue;
    areas.insert(areas.end(), it->second.begin(), it->second.end());
    stood_in_.erase(it);
  }
  // Sizes passed through in an animation are never made: forget them once there are many.
  if (stood_in_.size() > 64)
    std::erase_if(stood_in_, [&](const auto& e) { return !textures_->pending(e.first); });
  return areas;
}

void Renderer::fill_rect(const Rect& dst, Color color, const DrawParams& params) {
  if (clip_empty()) return;
  if (params.rotation != 0) {
    Vec2 pivot{dst.x + params.pivot.x * dst.w, dst.y + params.pivot.y * dst.h};
    if (draw_log_) log_source_ = "-";
    copy(white_, nullptr, letterbox_.to_output(dst), letterbox_.to_output(pivot), params, color);
    return;
  }
  Color c = multiply(color, params.tint);
  float alpha = c.a * params.alpha;
  Rect out = letterbox_.to_output(dst);
  if (alpha <= 0 || out.w <= 0 || out.h <= 0) return;
  SDL_Rect d{int(out.x), int(out.y), int(out.w), int(out.h)};
  if (draw_log_)
    std::fprintf(draw_log_, "fill %d %d %d %d %d %d %d %d\n", d.x, d.y, d.w, d.h, c.r8(), c.g8(),
                 c.b8(), Color::to8(alpha));
  const uint8_t a8 = Color::to8(alpha);
  SDL_SetRenderDrawColor(renderer_, c.r8(), c.g8(), c.b8(), a8);
  // An opaque fill is a plain fill: the software renderer blends every pixel in blend mode even
  // when the colour covers them, at several times the cost, for the same pixels.
  if (a8 == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  each_area(Rect{float(d.x), float(d.y), float(d.w), float(d.h)}, [&] { SDL_RenderFillRect(renderer_, &d); });
  if (a8 == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::draw_text(std::string_view text, const TextStyle& style, const Rect& box,
                         const DrawParams& params, int visible_chars) {
  if (clip_empty() || text.empty() || visible_chars == 0) return;
  const float s = letterbox_.scale;
  const uint64_t t0 = SDL_GetPerformanceCounter();
  const RenderedText& r = texts_->render(text, style, {box.w, box.h}, s);
  cost_.text_ms += ms_since(t0);
  if (!r.texture) return;
  if (draw_log_) log_source_ = "text";
  Vec2 box_out = letterbox_.to_output(Vec2{box.x, box.y});
  float bx = std::round(box_out.x), by = std::round(box_out.y);
  Rect out{bx + r.origin_x, by + r.origin_y, float(r.width), float(r.height)};
  Vec2 pivot = letterbox_.to_output(
      Vec2{box.x + params.pivot.x * box.w, box.y + params.pivot.y * box.h});
  const TextLayout& layout = *r.layout;
  if (visible_chars < 0 || visible_chars >= layout.char_count) {
    copy(r.texture, nullptr, out, pivot, params, Color::white());
    return;
  }
  // A typewriter shows the first characters: each line's band of the texture, cut after the
  // last visible character, so the text never reflows or re-rasterises while it types.
  const auto& lines = layout.lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (line.first_char >= visible_chars) break;
    int top = i == 0 ? 0 : int(std::lround(line.y * s)) - r.origin_y;
    int bottom = i + 1 < lines.size() ? int(std::lround(lines[i + 1].y * s)) - r.origin_y
                                      : r.height;
    int right = r.width;
    if (visible_chars < line.end_char) {
      float x_end = line.x;
      for (const TextRun& run : line.runs) {
        if (run.first_char >= visible_chars) break;
        size_t shown = std::min<size_t>(run.char_right.size(), visible_chars - run.first_char);
        if (shown > 0) x_end = run.pos.x + run.char_right[shown - 1];
      }
      right = int(std::lround(x_end * s)) - r.origin_x;
    }
    top = std::clamp(top, 0, r.height);
    bottom = std::clamp(bottom, top, r.height);
    right = std::clamp(right, 0, r.width);
    if (bottom <= top || right <= 0) continue;
    SDL_Rect src{0, top, right, bottom - top};
    Rect part{out.x, out.y + top, float(right), float(bottom - top)};
    copy(r.texture, &src, part, pivot, params, Color::white());
  }
}

void Renderer::present() { SDL_RenderPresent(renderer_); }

void Renderer::present(const std::vector<Rect>& areas) {
  SDL_RendererInfo info{};
  if (!window_ || areas.empty() || SDL_GetRendererInfo(renderer_, &info) != 0 ||
      std::strcmp(info.name, "software") != 0) {
    present();
    return;
  }
  std::vector<SDL_Rect> rects;
  for (const Rect& a : areas) rects.push_back({int(a.x), int(a.y), int(a.w), int(a.h)});
  SDL_RenderFlush(renderer_);
  if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) != 0) present();
}

std::vector<uint8_t> Renderer::read_frame(uint32_t format, int* width, int* height) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  std::vector<uint8_t> pixels;
  if (w > 0 && h > 0) {
    pixels.resize(size_t(w) * size_t(h) * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, format, pixels.data(), w * 4) != 0) {
      log::error("render", "cannot read the frame: {}", SDL_GetError());
      pixels.clear();
      w = h = 0;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return pixels;
}

std::vector<uint8_t> Renderer::read_pixels(int* width, int* height) {
  return read_frame(SDL_PIXELFORMAT_RGBA32, width, height);
}

std::vector<uint8_t> Renderer::read_pixels_bgra(int* width, int* height) {
  // ARGB8888 words are B, G, R, A bytes on the little-endian machines we ship on.
  return read_frame(SDL_PIXELFORMAT_ARGB8888, width, height);
}

// PNG at zlib's fastest level with no row filter: a headless walkthrough writes dozens of frames,
// and the default level spends most of a run's time compressing them. On these pictures (flat
// colours, large repeated areas) the unfiltered rows are both the quickest to compress and the
// smallest. The bytes still depend only on the pixels.
bool Renderer::write_png(FILE* f, const uint8_t* rgba, int w, int h, std::string& error, bool bgra) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    if (bgra) png_set_bgr(png);
    for (int y = 0; y < h; ++y) png_write_row(png, rgba + size_t(y) * size_t(w) * 4);
    png_write_end(png, nullptr);
    ok = true;
  } else {
    error = "the PNG encoder failed";
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (std::fclose(f) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool Renderer::screenshot(const std::filesystem::path& file) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels = read_pixels(&w, &h);
  if (pixels.empty()) return false;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string error;
  FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f) error = std::strerror(errno);
  if (!f || !write_png(f, pixels.data(), w, h, error)) {
    log::error("render", "screenshot {} cannot be written: {}", file.string(), error);
    return false;
  }
  return true;
}

}  // namespace engine
