/*
 * Turns PNG and SVG files into SDL textures, cached by file and, for an SVG, by the size asked
 * for. get() answers from the cache, from a baked picture, from another size standing in, or by
 * rasterising on the spot. prefetch() and get() queue jobs that workers turn into surfaces;
 * textures are made later on the calling side, when next_frame(), take_arrived() or
 * take_prefetched() hands a finished job to upload() and so to store(). jobs_mutex_ guards the job
 * list and its flags, while the texture and SVG tables are touched without a lock. Frame stamps
 * decide what may be evicted, so next_frame() must run once per frame.
 */
#include "engine/render/textures.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/bundle.hpp"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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
  // Expects a locked ARGB8888 surface with at least one row, as row(0) is read unconditionally.
  const int w = s->w, h = s->h;
  auto row = [&](int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
  };
  // In place, reading the original pixels of the rows above, at and below from three copies, so a
  // picture does not need a second picture's worth of memory.
  std::vector<uint32_t> above(static_cast<size_t>(w)), here(above), below(above);
  std::copy(row(0), row(0) + w, here.begin());
  if (h > 1) std::copy(row(1), row(1) + w, below.begin());
  for (int y = 0; y < h; ++y) {
    // Rows outside the picture are null and skipped. `here` and `above` hold original pixels, so a
    // pixel coloured by this pass never spreads its colour further.
    const uint32_t* rows[3] = {y > 0 ? above.data() : nullptr, here.data(), y + 1 < h ? below.data() : nullptr};
    uint32_t* out = row(y);
    for (int x = 0; x < w; ++x) {
      if (here[size_t(x)] >> 24) continue;
      uint32_t sr = 0, sg = 0, sb = 0, n = 0;
      for (const uint32_t* nr : rows) {
        if (!nr) continue;
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
          uint32_t p = nr[nx];
          if (!(p >> 24)) continue;
          sr += (p >> 16) & 0xFF, sg += (p >> 8) & 0xFF, sb += p & 0xFF, ++n;
        }
      }
      // The top byte stays 0, so the pixel remains invisible and only its colour changes. Two
      // visible neighbours with red 200 and 100 give red 150.
      if (n) out[x] = ((sr / n) << 16) | ((sg / n) << 8) | (sb / n);
    }
    // Rotates the three buffers down one row. The row fetched next, y + 2, has not been written
    // yet, so it is still original.
    std::swap(above, here);
    std::swap(here, below);
    if (y + 2 < h) std::copy(row(y + 2), row(y + 2) + w, below.begin());
  }
}

// Another pixel format counts as not opaque, which only means the picture is blended as a whole.
bool wholly_opaque(SDL_Surface* s) {
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  SDL_LockSurface(s);
  bool opaque = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    // ANDing a row keeps the top byte at FF only if each alpha is FF: one pixel of alpha FE leaves
    // FE and ends the scan after that row.
    uint32_t all = 0xFF000000u;
    for (int x = 0; x < s->w; ++x) all &= row[x];
    opaque = (all & 0xFF000000u) == 0xFF000000u;
  }
  SDL_UnlockSurface(s);
  return opaque;
}

// The parts of a picture that is mostly opaque (see Texture::parts): bands of kTile rows, each cut
// into runs of kTile-wide tiles that are wholly opaque or not, bands with the same runs merged.
std::vector<Texture::Part> opaque_parts(SDL_Surface* s) {
  constexpr int kTile = 32;
  std::vector<Texture::Part> parts;
  // Small pictures blend quickly; cutting them only adds copies.
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || long(s->w) * s->h < 128L * 128L) return parts;
  SDL_LockSurface(s);
  // Rounded up so that a narrow last tile counts too: a width of 100 gives 4 columns, the last one
  // 4 pixels wide.
  const int cols = (s->w + kTile - 1) / kTile;
  std::vector<uint8_t> solid(static_cast<size_t>(cols));
  std::vector<Texture::Part> band_prev;
  long opaque_area = 0;
  for (int y = 0; y < s->h; y += kTile) {
    const int bh = std::min(kTile, s->h - y);
    std::fill(solid.begin(), solid.end(), uint8_t(1));
    for (int yy = y; yy < y + bh; ++yy) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + yy * s->pitch);
      for (int c = 0; c < cols; ++c) {
        // A tile already found to have a see-through pixel in this band needs no further reading.
        if (!solid[size_t(c)]) continue;
        uint32_t all = 0xFF000000u;
        for (int x = c * kTile, end = std::min(s->w, x + kTile); x < end; ++x) all &= row[x];
        if ((all & 0xFF000000u) != 0xFF000000u) solid[size_t(c)] = 0;
      }
    }
    std::vector<Texture::Part> band;
    for (int c = 0; c < cols;) {
      // Extends the run to the first tile of the other kind, so neighbouring runs in a band
      // alternate between opaque and not.
      int e = c;
      while (e < cols && solid[size_t(e)] == solid[size_t(c)]) ++e;
      const int x0 = c * kTile, x1 = std::min(s->w, e * kTile);
      band.push_back({SDL_Rect{x0, y, x1 - x0, bh}, solid[size_t(c)] != 0});
      if (solid[size_t(c)]) opaque_area += long(x1 - x0) * bh;
      c = e;
    }
    // Only x, width and kind are compared, as y always differs and the last band may be lower. For
    // the first band band_prev is empty, so it is always appended. When the runs match, the last
    // band.size() entries of parts are the previous band's, and they grow downwards by bh.
    const bool same_runs = band.size() == band_prev.size() &&
        std::equal(band.begin(), band.end(), band_prev.begin(), [](const auto& a, const auto& b) {
          return a.opaque == b.opaque && a.rect.x == b.rect.x && a.rect.w == b.rect.w;
        });
    if (same_runs)
      for (size_t i = 0; i < band.size(); ++i) parts[parts.size() - band.size() + i].rect.h += bh;
    else
      parts.insert(parts.end(), band.begin(), band.end());
    band_prev = std::move(band);
  }
  SDL_UnlockSurface(s);
  // Worth it only when most of it is copied plainly.
  if (opaque_area * 2 < long(s->w) * s->h) parts.clear();
  return parts;
}

// An SVG at `width` x `height` as an ARGB8888 surface with its edges bled, ready to upload;
// null when it does not rasterise. Any thread.
SDL_Surface* rasterise_svg(const std::string& source, int width, int height) {
  // The stream reads the source in place without a copy, so the string must outlive the call. A
  // side given as 0 follows from the other side and the picture's aspect.
  auto rasterise = [&](int w, int h) -> SDL_Surface* {
    SDL_RWops* rw = SDL_RWFromConstMem(source.data(), int(source.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
  };
  SDL_Surface* surface = rasterise(width, height);
  // The rasteriser keeps the picture's aspect and fits it inside the box. When the box has another
  // aspect, rasterise again so the picture covers the box; the draw then squeezes one axis
  // instead of stretching a smaller raster in the other.
  if (surface && width > 0 && height > 0 && (surface->w + 1 < width || surface->h + 1 < height)) {
    // A 100x50 picture in a 200x200 box first comes out at 200x100. It is not too narrow but too
    // low, so it is made again by height alone, as 400x200. One pixel of shortfall is let through,
    // since rounding can cause it.
    bool too_narrow = surface->w + 1 < width;
    SDL_FreeSurface(surface);
    surface = too_narrow ? rasterise(width, 0) : rasterise(0, height);
  }
  // Catches a failure of the second rasterisation as well as the first.
  if (!surface) return nullptr;
  if (surface->w <= 0 || surface->h <= 0) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!converted) return nullptr;
    surface = converted;
  }
  // A raster a pixel short of its box (the aspect rounds down) would be stretched by one pixel
  // on every draw, which costs a scratch surface and a filter pass each time: give it the box's
  // size, the last column or row repeated.
  if (width > 0 && height > 0 && (surface->w != width || surface->h != height) &&
      std::abs(surface->w - width) <= 1 && std::abs(surface->h - height) <= 1) {
    // For a 64x64 box and a 64x63 raster, row 63 is read from row min(63, 62) = 62. A raster one
    // pixel too large loses its last row or column. If this allocation fails the unadjusted raster
    // is used.
    SDL_Surface* exact = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (exact) {
      SDL_LockSurface(surface);
      SDL_LockSurface(exact);
      for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                             std::min(y, surface->h - 1) * surface->pitch);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(exact->pixels) + y * exact->pitch);
        for (int x = 0; x < width; ++x) to[x] = from[std::min(x, surface->w - 1)];
      }
      SDL_UnlockSurface(exact);
      SDL_UnlockSurface(surface);
      SDL_FreeSurface(surface);
      surface = exact;
    }
  }
  // Bleeding comes last, on the final pixels and format; callers therefore pass the result to
  // store() as prepared.
  SDL_LockSurface(surface);
  bleed_edges(surface);
  SDL_UnlockSurface(surface);
  return surface;
}

}  // namespace

SDL_Surface* TextureCache::rasterise(const std::string& source, int width, int height) {
  return rasterise_svg(source, width, height);
}

TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}

// A worker finishes the job in hand before it sees stopping_, and jobs not begun are never made.
// clear() runs after the joins, so no thread can still be writing a surface when it frees them.
TextureCache::~TextureCache() {
  {
    std::lock_guard lock(jobs_mutex_);
    stopping_ = true;
  }
  jobs_cv_.notify_all();
  for (auto& t : workers_) t.join();
  clear();
}

// Clamps exactly as get() and prefetch() do; otherwise an oversized request would give a key that
// never matches a stored one.
std::string TextureCache::svg_key(std::string_view path, int width, int height) {
  return key_of(resolve(path), std::clamp(width, 0, kMaxSvgSize), std::clamp(height, 0, kMaxSvgSize));
}

// Gives for example "dir/a.svg@64x32". upload() and erase() cut at the last '@' to get back to the
// key of svgs_, so the format must change in all three together. The size is the one asked for;
// the texture itself can be larger when its aspect differs from the box.
std::string TextureCache::key_of(const fs::path& file, int width, int height) {
  return file.string() + "@" + std::to_string(width) + "x" + std::to_string(height);
}

// Opened at first use. svg_of() calls this for each SVG it reads, so baked_ is set before any
// baked job can exist.
const BakedArt& TextureCache::baked_art() {
  if (!baked_) baked_ = BakedArt::open(streaming_assets_folder() / "art");
  return *baked_;
}

// svg_of() looks up the baked sizes once, when it reads an SVG, so set the art before the first
// picture is asked for.
void TextureCache::set_baked_art(BakedArt art) { baked_ = std::move(art); }

bool TextureCache::has_baked(const Svg& svg, int width, int height) const {
  return svg.baked && std::find(svg.baked->begin(), svg.baked->end(), BakedArt::Size{width, height}) != svg.baked->end();
}

// Picks the smallest baked size covering the request on both axes, else the largest. With 64x64,
// 128x128 and 256x256 baked, a request for 100x100 gets 128x128 and one for 300x300 gets 256x256.
// A 512x64 picture does not cover 100x100, however large its area.
std::optional<BakedArt::Size> TextureCache::stand_in(const Svg& svg, int width, int height) const {
  if (!svg.baked || svg.baked->empty()) return std::nullopt;
  std::optional<BakedArt::Size> best;
  bool best_covers = false;
  for (const auto& s : *svg.baked) {
    const bool covers = s.first >= width && s.second >= height;
    const long area = long(s.first) * s.second;
    const long best_area = best ? long(best->first) * best->second : 0;
    if (!best || (covers && (!best_covers || area < best_area)) || (!covers && !best_covers && area > best_area)) {
      best = s;
      best_covers = covers;
    }
  }
  return best;
}

// Logged once per SVG, whatever the number of sizes missed, so that an animated size does not
// flood the log.
void TextureCache::log_miss(Svg& svg, int width, int height) {
  if (svg.miss_logged) return;
  svg.miss_logged = true;
  log::info(log::ch::render, "image {}: no baked picture at {}x{}{}; rasterised", svg.path, width, height,
            svg.baked ? "" : (baked_art().empty() ? " (no baked art)" : " (not baked, or changed since)"));
}

// The key must not be pending already: emplace would keep the old job while the new one still
// entered jobs_.
void TextureCache::queue(const std::string& key, Svg& svg, int width, int height, bool baked) {
  auto job = std::make_shared<Job>();
  job->key = key;
  job->name = svg.path;
  // Shared, not copied: the text stays alive for the worker even if the Svg entry goes away.
  job->source = svg.source;
  job->width = width;
  job->height = height;
  job->baked = baked;
  pending_.emplace(key, job);
  {
    std::lock_guard lock(jobs_mutex_);
    // Baked pictures are quick and stand in for the rest: they go before every rasterisation.
    auto at = jobs_.end();
    if (baked)
      at = std::find_if(jobs_.begin(), jobs_.end(), [](auto& j) { return !j->baked && !j->started; });
    // With a started job, a waiting baked one and a waiting SVG in line, a new baked job goes in
    // just before the SVG, so baked jobs keep their own order.
    jobs_.insert(at, job);
    // Threads start with the first job, not with the cache. hardware_concurrency() may return 0,
    // which the clamp turns into one worker. New workers block on jobs_mutex_ until this scope
    // ends.
    const size_t workers = size_t(std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMaxWorkers));
    while (workers_.size() < workers) workers_.emplace_back([this] { work(); });
  }
  jobs_cv_.notify_one();
}

// Runs on a worker or on the thread calling take_prefetched(), without the lock, as it is the slow
// part. Returns null on failure; the surface passes to the job.
SDL_Surface* TextureCache::make(const Job& job) {
  if (job.baked) return baked_->load(job.name, {job.width, job.height});
  ++rasterised_;
  return rasterise_svg(*job.source, job.width, job.height);
}

size_t TextureCache::prefetch(std::string_view path, int width, int height) {
  if (!is_svg(path) || failed_.count(path) || width <= 0 || height <= 0) return 0;
  fs::path file = resolve(path);
  int w = std::clamp(width, 0, kMaxSvgSize), h = std::clamp(height, 0, kMaxSvgSize);
  std::string key = key_of(file, w, h);
  if (textures_.count(key) || pending_.count(key)) return 0;
  Svg* svg = svg_of(file, path);
  if (!svg) return 0;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (has_baked(*svg, w, h)) {
    queue(key, *svg, w, h, true);
    return bytes;
  }
  // Something to show at once while the exact size is rasterised: the nearest baked picture.
  size_t more = 0;
  if (svg->rasters.empty())
    if (auto s = stand_in(*svg, w, h)) {
      std::string k = key_of(file, s->first, s->second);
      if (!textures_.count(k) && !pending_.count(k)) {
        queue(k, *svg, s->first, s->second, true);
        more = size_t(s->first) * size_t(s->second) * 4;
      }
    }
  queue(key, *svg, w, h, false);
  return bytes + more;
}

void TextureCache::finish_baked() {
  // Collected first because take_prefetched() ends in upload(), which erases from pending_ and
  // would break a loop over it.
  std::vector<std::shared_ptr<Job>> baked;
  for (auto& [key, job] : pending_)
    if (job->baked) baked.push_back(job);
  for (auto& job : baked) take_prefetched(job->key);
}

std::optional<std::pair<int, int>> TextureCache::natural_size(std::string_view path) {
  if (is_svg(path) && !failed_.count(path)) {
    if (Svg* svg = svg_of(resolve(path), path)) {
      // The baked art's record gives the size without decoding anything; only without it is the
      // picture itself loaded.
      if (auto own = baked_art().own_size(path, svg->hash)) return *own;
    }
  }
  const Texture* t = get(path);
  if (!t || t->width <= 0 || t->height <= 0) return std::nullopt;
  return std::pair{t->width, t->height};
}

// Includes jobs that are finished but not yet uploaded.
size_t TextureCache::prefetching() const { return pending_.size(); }

// Workers stop at the surface: creating the texture uses the renderer and the cache's tables,
// which is left to upload().
void TextureCache::work() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(jobs_mutex_);
      jobs_cv_.wait(lock, [&] {
        return stopping_ || std::any_of(jobs_.begin(), jobs_.end(), [](auto& j) { return !j->started; });
      });
      if (stopping_) return;
      for (auto& j : jobs_)
        if (!j->started) {
          job = j;
          break;
        }
      // Set under the lock, this claims the job: no other worker, nor take_prefetched(), will make
      // it a second time.
      job->started = true;
    }
    SDL_Surface* surface = make(*job);
    {
      std::lock_guard lock(jobs_mutex_);
      job->surface = surface;
      job->done = true;
    }
    done_cv_.notify_all();
  }
}

// The caller must have seen the job done, and must not hold jobs_mutex_, which is locked here. The
// pointer is taken by value, so the job survives its removal from both lists.
void TextureCache::upload(std::shared_ptr<Job> job) {
  pending_.erase(job->key);
  {
    std::lock_guard lock(jobs_mutex_);
    std::erase(jobs_, job);
  }
  if (!job->surface) {
    // A failed baked job leaves the path out of failed_, so a later get() can still rasterise the
    // SVG; a failed rasterisation marks it as failed.
    ++decodes_;
    if (job->baked)  // a damaged baked picture: the SVG itself still serves
      log::error(log::ch::render, "baked picture {} does not decode: the SVG is rasterised instead",
                 BakedArt::name(job->name, {job->width, job->height}));
    else
      report_failure(job->name, std::string("cannot decode SVG: ") + IMG_GetError());
    return;
  }
  ++decodes_;
  if (store(job->key, job->surface, job->name, true)) {
    arrived_.push_back(job->key);
    // "a.svg@64x32" becomes "a.svg", the key in svgs_. The last '@' is taken because the path may
    // hold others.
    const std::string file = job->key.substr(0, job->key.rfind('@'));
    if (auto svg = svgs_.find(file); svg != svgs_.end()) {
      Svg& v = svg->second;
      if (std::find(v.rasters.begin(), v.rasters.end(), job->key) == v.rasters.end()) v.rasters.push_back(job->key);
      // The exact size has come: baked pictures of other sizes that stood in for it go, unless
      // drawn in this frame or still asked for (they are quick to decode again).
      if (!job->baked && v.baked)
        for (const auto& b : *v.baked) {
          const std::string k = key_of(resolve(v.path), b.first, b.second);
          auto t = textures_.find(k);
          if (k != job->key && t != textures_.end() && t->second.last_frame < frame_ && !v.wanted_now.count(b) &&
              !v.wanted_before.count(b))
            erase(t);
        }
      drop_old_rasters(v);
    }
  }
  // store() has freed the surface on every path, so the job must not keep the pointer.
  job->surface = nullptr;
}

// Returns null when the key is not pending or its picture failed. Otherwise this blocks until the
// texture exists, either making it here or waiting for the worker that has begun it.
const Texture* TextureCache::take_prefetched(const std::string& key) {
  auto it = pending_.find(key);
  if (it == pending_.end()) return nullptr;
  std::shared_ptr<Job> job = it->second;
  bool mine = false;
  {
    std::unique_lock lock(jobs_mutex_);
    if (!job->started) {
      job->started = mine = true;  // not begun: faster to make it here than to wait in line
    } else {
      done_cv_.wait(lock, [&] { return job->done; });
    }
  }
  if (mine) {
    if (!job->baked) ++rasterised_here_;
    // No lock is needed: the job is claimed, and workers leave claimed jobs alone.
    job->surface = make(*job);
    job->done = true;
  }
  upload(job);
  auto t = textures_.find(key);
  if (t == textures_.end()) return nullptr;
  t->second.last_frame = frame_;
  return &t->second.texture;
}

// Gives the keys uploaded from jobs since the last call and empties the list. Pictures loaded
// directly by get() are not among them.
std::vector<std::string> TextureCache::take_arrived() {
  if (!pending_.empty()) {
    // Finished jobs are gathered under the lock and uploaded after it is released, since upload()
    // locks the same mutex and removes from jobs_.
    std::vector<std::shared_ptr<Job>> done;
    {
      std::lock_guard lock(jobs_mutex_);
      for (auto& j : jobs_)
        if (j->done) done.push_back(j);
    }
    for (auto& j : done) upload(j);
  }
  return std::exchange(arrived_, {});
}

void TextureCache::next_frame() {
  // Raised before the uploads, so arriving pictures carry the new frame's stamp and eviction
  // spares them.
  ++frame_;
  if (pending_.empty()) return;
  std::vector<std::shared_ptr<Job>> done;
  {
    std::lock_guard lock(jobs_mutex_);
    for (auto& j : jobs_)
      if (j->done) done.push_back(j);
  }
  for (auto& j : done) upload(j);
}

// Pointers handed out earlier are dead after this. Failed names are forgotten too, so those files
// are tried again.
void TextureCache::clear() {
  {
    // Running jobs finish first; their results and the waiting ones are dropped.
    std::unique_lock lock(jobs_mutex_);
    std::vector<std::shared_ptr<Job>> running;
    for (auto& j : jobs_) {
      // Running jobs are noted before the rest are marked as started, which keeps workers from
      // picking up the waiting ones. The wait below lets go of the lock so that workers can
      // deliver.
      if (j->started && !j->done) running.push_back(j);
      j->started = true;
    }
    done_cv_.wait(lock, [&] { return std::all_of(running.begin(), running.end(), [](auto& j) { return j->done; }); });
    for (auto& j : jobs_)
      if (j->surface) SDL_FreeSurface(j->surface);
    jobs_.clear();
  }
  pending_.clear();
  for (auto& [key, e] : textures_)
    if (e.texture.sdl) SDL_DestroyTexture(e.texture.sdl);
  textures_.clear();
  svgs_.clear();
  failed_.clear();
  bytes_ = 0;
}

void TextureCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
  // A copy, because the map's own key dies with the entry and is still needed for the raster list.
  const std::string key = it->first;
  if (it->second.texture.sdl) SDL_DestroyTexture(it->second.texture.sdl);
  // Must mirror the amount store() adds, or the budget drifts.
  bytes_ -= size_t(it->second.texture.width) * size_t(it->second.texture.height) * 4;
  textures_.erase(it);
  // An SVG's raster list names its textures: drop the key there too.
  if (auto at = key.rfind('@'); at != std::string::npos)
    if (auto svg = svgs_.find(key.substr(0, at)); svg != svgs_.end()) std::erase(svg->second.rasters, key);
}

// Returns the number of textures dropped. With frame 5, one last used in frame 4 goes and one used
// in 5 stays.
size_t TextureCache::release_unused_since(uint64_t frame) {
  size_t freed = 0;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Taken before erase() invalidates the current iterator.
    auto next = std::next(it);
    if (it->second.last_frame < frame) {
      erase(it);
      ++freed;
    }
    it = next;
  }
  return freed;
}

// Textures of this frame and the one before are spared: in frame 10, one last used in frame 9
// stays and one from 8 may go. The total can therefore stay above the budget.
void TextureCache::keep_to_budget() {
  while (bytes_ > budget_) {
    auto oldest = textures_.end();
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
      if (it->second.last_frame + 1 < frame_ &&
          (oldest == textures_.end() || it->second.last_frame < oldest->second.last_frame))
        oldest = it;
    if (oldest == textures_.end()) return;  // everything is on the screen right now
    erase(oldest);
  }
}

fs::path TextureCache::resolve(std::string_view path) {
  fs::path p{std::string(path)};
  return p.is_absolute() ? p : content_folder() / p;
}

bool TextureCache::is_svg(std::string_view path) {
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  // Goes through unsigned char because tolower() is undefined for negative values, which bytes of
  // non-ASCII paths can be.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".svg";
}

// Returns null for a picture that has failed. The pointer lasts until its entry is evicted, so ask
// again each frame, which also renews the stamp. A PNG ignores the size; an SVG may come back at
// another size unless exact_sizes_ is set, and served_stand_in_ then tells so.
const Texture* TextureCache::get(std::string_view path, int width, int height) {
  served_stand_in_ = false;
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
  std::string key = key_of(file, w, h);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.last_frame = frame_;
    return &it->second.texture;
  }
  Svg* svg = svg_of(file, path);
  if (!svg) return nullptr;
  // On the SVG's first miss in a frame, the sizes wanted in the previous frame move to
  // wanted_before. If it had no miss in that frame, the set starts empty, so only sizes wanted in
  // consecutive frames count as held.
  if (svg->frame != frame_) {
    svg->wanted_before = svg->frame + 1 == frame_ ? std::move(svg->wanted_now) : std::set<Size>{};
    svg->wanted_now.clear();
    svg->frame = frame_;
  }
  svg->wanted_now.insert({w, h});
  if (auto p = pending_.find(key); p != pending_.end()) {
    // A rasterisation under way: whatever stands in meanwhile, rather than waiting for it.
    bool ready;
    {
      std::lock_guard lock(jobs_mutex_);
      ready = p->second->done;
    }
    if (!ready && !p->second->baked && !exact_sizes_) {
      last_key_ = key;
      const Texture* t = !svg->rasters.empty() ? nearest_raster(*svg, w, h) : load_stand_in(*svg, w, h);
      if (t) {
        served_stand_in_ = true;
        return t;
      }
    }
    if (const Texture* t = take_prefetched(key)) return t;
    // A failed rasterisation ends here, while a failed baked decode goes on to the steps below.
    if (failed_.count(path)) return nullptr;
  }
  // Baked at this very size: a PNG decode.
  if (has_baked(*svg, w, h)) {
    ++decodes_;
    if (SDL_Surface* s = baked_->load(svg->path, {w, h})) {
      const Texture* t = store(key, s, path, true);
      if (t) {
        if (std::find(svg->rasters.begin(), svg->rasters.end(), key) == svg->rasters.end()) svg->rasters.push_back(key);
        drop_old_rasters(*svg);
      }
      return t;
    }
    log::error(log::ch::render, "baked picture {} does not decode: the SVG is rasterised instead",
               BakedArt::name(svg->path, {w, h}));
  }
  if (w > 0 && h > 0) log_miss(*svg, w, h);
  // While a size animates through 100, 104 and 108, each wanted for one frame, nothing is queued
  // and the nearest raster is drawn. If 110 is wanted in frames 20 and 21, it is queued in 21.
  if (!exact_sizes_) {
    last_key_ = key;
    if (!svg->rasters.empty()) {
      // A size held for a frame is no passing step of an animation: rasterise it on a worker.
      if (svg->wanted_before.count({w, h})) queue(key, *svg, w, h, false);
      served_stand_in_ = true;
      return nearest_raster(*svg, w, h);
    }
    // With no raster at all, a baked picture is decoded at once and the exact size queued without
    // waiting for a second frame.
    if (w > 0 && h > 0)
      if (const Texture* t = load_stand_in(*svg, w, h)) {
        queue(key, *svg, w, h, false);
        served_stand_in_ = true;
        return t;
      }
  }
  // The last resort blocks the caller for a whole rasterisation.
  return load_svg(key, *svg, path, w, h);
}

// Returns null when nothing is baked or the decode fails; get() then moves on to its next choice.
const Texture* TextureCache::load_stand_in(Svg& svg, int width, int height) {
  auto s = stand_in(svg, width, height);
  if (!s) return nullptr;
  const std::string key = key_of(resolve(svg.path), s->first, s->second);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.last_frame = frame_;
    return &it->second.texture;
  }
  if (pending_.count(key)) return take_prefetched(key);
  ++decodes_;
  SDL_Surface* surface = baked_->load(svg.path, *s);
  if (!surface) return nullptr;
  const Texture* t = store(key, surface, svg.path, true);
  if (t) {
    if (std::find(svg.rasters.begin(), svg.rasters.end(), key) == svg.rasters.end()) svg.rasters.push_back(key);
    drop_old_rasters(svg);
  }
  return t;
}

// Recording the name makes get() and prefetch() refuse it until clear(), so a broken file is
// neither retried nor logged each frame.
void TextureCache::report_failure(std::string_view name, const std::string& why) {
  failed_.emplace(name);
  log::error("render", "image {}: {}", name, why);
}

// Takes ownership of the surface and frees it on every path, failures included. `prepared`
// promises that format and edges are already done. The new entry is stamped with the current
// frame.
const Texture* TextureCache::store(const std::string& key, SDL_Surface* surface,
                                   std::string_view name, bool prepared) {
  if (!prepared && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!converted) {
      report_failure(name, std::string("cannot convert: ") + SDL_GetError());
      return nullptr;
    }
    surface = converted;
  }
  if (!prepared) {
    SDL_LockSurface(surface);
    bleed_edges(surface);
    SDL_UnlockSurface(surface);
  }
  if (auto it = textures_.find(key); it != textures_.end()) {  // made meanwhile by another path
    SDL_FreeSurface(surface);
    it->second.last_frame = frame_;
    return &it->second.texture;
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
  int w = surface->w, h = surface->h;
  // Both scans read the pixels, so they must come before the surface is freed. A wholly opaque
  // picture needs no parts.
  const bool opaque = tex && wholly_opaque(surface);
  std::vector<Texture::Part> parts = tex && !opaque ? opaque_parts(surface) : std::vector<Texture::Part>{};
  SDL_FreeSurface(surface);
  if (!tex) {
    report_failure(name, std::string("cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  auto [it, inserted] = textures_.emplace(key, Entry{Texture{tex, w, h, opaque, std::move(parts)}, frame_});
  bytes_ += size_t(w) * size_t(h) * 4;
  keep_to_budget();  // never the new one: it is drawn this frame
  // Entries of an unordered_map do not move when it grows or others are erased, so the pointer
  // holds until this entry goes.
  return &it->second.texture;
}

const Texture* TextureCache::load_png(const std::string& key, const fs::path& file,
                                      std::string_view name) {
  ++decodes_;
  std::error_code ec;
  // The error_code overload does not throw, and checking first tells a missing file from a damaged
  // one in the log.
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

// Reads each file once and keeps its text for every later size; an edit on disk is not seen until
// clear(). Null means the file could not be used and has been reported.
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
  svg.path = std::string(name);
  svg.source = std::make_shared<const std::string>(bytes.str());
  svg.hash = BakedArt::svg_hash(*svg.source);
  svg.baked = baked_art().sizes(svg.path, svg.hash);
  return &svgs_.emplace(f, std::move(svg)).first->second;
}

const Texture* TextureCache::nearest_raster(Svg& svg, int width, int height) {
  // The smallest raster at least as large as asked (a downscale looks best), else the largest.
  Entry* best = nullptr;
  // Needs at least one raster, as best is dereferenced below. Each key in rasters must be in
  // textures_, or at() throws; erase() keeps the two in step.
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

// Call it after storing a new raster: that one bears this frame's stamp and is never chosen. The
// list may exceed kSvgSizesKept while all its members were used this frame.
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
    erase(textures_.find(*oldest));  // also drops it from svg.rasters
  }
}

// Rasterises on the calling thread, hence the separate rasterised_here_ count.
const Texture* TextureCache::load_svg(const std::string& key, Svg& svg, std::string_view name,
                                      int width, int height) {
  ++decodes_;
  ++rasterised_;
  ++rasterised_here_;
  SDL_Surface* surface = rasterise_svg(*svg.source, width, height);
  if (!surface) {
    report_failure(name, std::string("cannot decode SVG: ") + IMG_GetError());
    return nullptr;
  }
  const Texture* t = store(key, surface, name, true);
  if (t) {
    if (std::find(svg.rasters.begin(), svg.rasters.end(), key) == svg.rasters.end()) svg.rasters.push_back(key);
    drop_old_rasters(svg);
  }
  return t;
}

}  // namespace engine
