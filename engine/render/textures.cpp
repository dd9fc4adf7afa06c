#include "engine/render/textures.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Gives fully transparent pixels next to visible ones the colour of their visible neighbours.
// Linear filtering mixes a texel's colour with its neighbours' even where they are transparent, so
// without this a scaled picture gets a dark fringe from the transparent black around it.
void bleed_edges(SDL_Surface* s) {
  const int w = s->w, h = s->h;
  auto row = [&](int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
  };
  std::vector<uint32_t> out(size_t(w) * h);
  for (int y = 0; y < h; ++y) std::copy(row(y), row(y) + w, out.begin() + size_t(y) * w);
  for (int y = 0; y < h; ++y) {
    const uint32_t* r = row(y);
    for (int x = 0; x < w; ++x) {
      if (r[x] >> 24) continue;
      uint32_t sr = 0, sg = 0, sb = 0, n = 0;
      for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
        const uint32_t* nr = row(ny);
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
          uint32_t p = nr[nx];
          if (!(p >> 24)) continue;
          sr += (p >> 16) & 0xFF, sg += (p >> 8) & 0xFF, sb += p & 0xFF, ++n;
        }
      }
      if (n) out[size_t(y) * w + x] = ((sr / n) << 16) | ((sg / n) << 8) | (sb / n);
    }
  }
  for (int y = 0; y < h; ++y)
    std::copy(out.begin() + size_t(y) * w, out.begin() + size_t(y + 1) * w, row(y));
}

}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}

TextureCache::~TextureCache() { clear(); }

void TextureCache::clear() {
  for (auto& [key, e] : textures_)
    if (e.texture.sdl) SDL_DestroyTexture(e.texture.sdl);
  textures_.clear();
  svgs_.clear();
  failed_.clear();
}

fs::path TextureCache::resolve(std::string_view path) {
  fs::path p{std::string(path)};
  return p.is_absolute() ? p : content_folder() / p;
}

bool TextureCache::is_svg(std::string_view path) {
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".svg";
}

const Texture* TextureCache::get(std::string_view path, int width, int height) {
  if (failed_.count(path)) return nullptr;
  fs::path file = resolve(path);
  if (!is_svg(path)) {
    std::string key = file.string();
    if (auto it = textures_.find(key); it != textures_.end()) {
      it->second.last_frame = frame_;
      return &it->second.texture;
    }
    return load_png(key, file, path);
  }
  int w = std::clamp(width, 0, kMaxSvgSize), h = std::clamp(height, 0, kMaxSvgSize);
  std::string key = file.string() + "@" + std::to_string(w) + "x" + std::to_string(h);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.last_frame = frame_;
    return &it->second.texture;
  }
  Svg* svg = svg_of(file, path);
  if (!svg) return nullptr;
  if (svg->frame != frame_) {
    svg->wanted_before = svg->frame + 1 == frame_ ? std::move(svg->wanted_now) : std::set<Size>{};
    svg->wanted_now.clear();
    svg->frame = frame_;
  }
  svg->wanted_now.insert({w, h});
  // A size not asked for in the frame before may be one step of an animation: stretch what exists.
  if (!exact_sizes_ && !svg->rasters.empty() && !svg->wanted_before.count({w, h}))
    return nearest_raster(*svg, w, h);
  return load_svg(key, *svg, path, w, h);
}

void TextureCache::report_failure(std::string_view name, const std::string& why) {
  failed_.emplace(name);
  log::error("render", "image {}: {}", name, why);
}

const Texture* TextureCache::store(const std::string& key, SDL_Surface* surface,
                                   std::string_view name) {
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!converted) {
      report_failure(name, std::string("cannot convert: ") + SDL_GetError());
      return nullptr;
    }
    surface = converted;
  }
  SDL_LockSurface(surface);
  bleed_edges(surface);
  SDL_UnlockSurface(surface);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
  int w = surface->w, h = surface->h;
  SDL_FreeSurface(surface);
  if (!tex) {
    report_failure(name, std::string("cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  auto [it, inserted] = textures_.emplace(key, Entry{Texture{tex, w, h}, frame_});
  return &it->second.texture;
}

const Texture* TextureCache::load_png(const std::string& key, const fs::path& file,
                                      std::string_view name) {
  ++decodes_;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    report_failure(name, "not found (" + file.string() + ")");
    return nullptr;
  }
  SDL_Surface* surface = IMG_Load(file.string().c_str());
  if (!surface) {
    report_failure(name, std::string("cannot decode: ") + IMG_GetError());
    return nullptr;
  }
  return store(key, surface, name);
}

TextureCache::Svg* TextureCache::svg_of(const fs::path& file, std::string_view name) {
  std::string f = file.string();
  if (auto it = svgs_.find(f); it != svgs_.end()) return &it->second;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ++decodes_;
    report_failure(name, "not found (" + f + ")");
    return nullptr;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // nanosvg parses anything into an empty picture; refuse what is plainly not SVG up front.
  if (bytes.str().find("<svg") == std::string::npos) {
    ++decodes_;
    report_failure(name, "cannot decode SVG: no <svg> element");
    return nullptr;
  }
  Svg svg;
  svg.source = bytes.str();
  return &svgs_.emplace(f, std::move(svg)).first->second;
}

const Texture* TextureCache::nearest_raster(Svg& svg, int width, int height) {
  // The smallest raster at least as large as asked (a downscale looks best), else the largest.
  Entry* best = nullptr;
  bool best_covers = false;
  for (const std::string& key : svg.rasters) {
    Entry& e = textures_.at(key);
    bool covers = e.texture.width >= width && e.texture.height >= height;
    long area = long(e.texture.width) * e.texture.height;
    long best_area = best ? long(best->texture.width) * best->texture.height : 0;
    if (!best || (covers && (!best_covers || area < best_area)) ||
        (!covers && !best_covers && area > best_area)) {
      best = &e;
      best_covers = covers;
    }
  }
  best->last_frame = frame_;
  return &best->texture;
}

void TextureCache::drop_old_rasters(Svg& svg) {
  while (svg.rasters.size() > kSvgSizesKept) {
    auto oldest = svg.rasters.end();
    for (auto it = svg.rasters.begin(); it != svg.rasters.end(); ++it) {
      const Entry& e = textures_.at(*it);
      // Textures handed out this frame may still be drawn: keep them until the next.
      if (e.last_frame == frame_) continue;
      if (oldest == svg.rasters.end() || e.last_frame < textures_.at(*oldest).last_frame)
        oldest = it;
    }
    if (oldest == svg.rasters.end()) return;
    auto t = textures_.find(*oldest);
    SDL_DestroyTexture(t->second.texture.sdl);
    textures_.erase(t);
    svg.rasters.erase(oldest);
  }
}

const Texture* TextureCache::load_svg(const std::string& key, Svg& svg, std::string_view name,
                                      int width, int height) {
  ++decodes_;
  auto rasterise = [&](int w, int h) -> SDL_Surface* {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.source.data(), int(svg.source.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
  };
  SDL_Surface* surface = rasterise(width, height);
  // The rasteriser keeps the picture's aspect and fits it inside the box. When the box has another
  // aspect, rasterise again so the picture covers the box; the draw then squeezes one axis
  // instead of stretching a smaller raster in the other.
  if (surface && width > 0 && height > 0 && (surface->w + 1 < width || surface->h + 1 < height)) {
    bool too_narrow = surface->w + 1 < width;
    SDL_FreeSurface(surface);
    surface = too_narrow ? rasterise(width, 0) : rasterise(0, height);
  }
  if (!surface || surface->w <= 0 || surface->h <= 0) {
    if (surface) SDL_FreeSurface(surface);
    report_failure(name, std::string("cannot decode SVG: ") + IMG_GetError());
    return nullptr;
  }
  const Texture* t = store(key, surface, name);
  if (t) {
    svg.rasters.push_back(key);
    drop_old_rasters(svg);
  }
  return t;
}

}  // namespace engine
