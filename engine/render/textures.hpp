#pragma once
// The image cache: PNG and SVG files of the content folder decoded once into textures of one
// SDL renderer. An SVG is rasterised at the pixel size it is drawn at; the cache key is the file
// and that size. While a drawn size keeps changing (a scale tween, a window being resized) the
// nearest raster already made is stretched instead, and the exact size is rasterised once it has
// held for a frame, so an animation never rasterises every frame. A few sizes are kept per SVG.
// A missing or undecodable image is reported once by name and then yields no texture, so the
// caller draws nothing. Pictures a scene will show can be asked for ahead (prefetch): worker
// threads rasterise them while the game goes on, and the main thread only uploads the results,
// so the first sight of a picture does not stall a frame. The cache itself is main thread only.
//
// Most SVGs come baked (engine/render/baked_art.hpp): at a baked size a picture is a PNG decode.
// At any other size (a window that is not 1x or 2x the canvas) the nearest baked picture stands in,
// stretched, while a worker rasterises the exact size; an SVG is rasterised on the main thread only
// when nothing of it is there to stand in, or for screenshots (exact sizes). The first size of an
// SVG that has no baked picture is logged once.
#include "engine/render/baked_art.hpp"

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

struct Texture {
  SDL_Texture* sdl = nullptr;  // owned by the cache
  int width = 0;               // pixels
  int height = 0;
  // Every pixel has full alpha: drawn untinted at full alpha it is a plain copy, not a blend
  // (the same pixels; SDL's software blitters blend per pixel even where nothing shows through).
  bool opaque = false;
  // A large picture that is opaque but for a few seams and edges: its rectangle cut into parts,
  // each wholly opaque or not, so that a copy at its own size copies the opaque parts plainly and
  // blends only the rest (empty: not worth cutting, or wholly opaque).
  struct Part {
    SDL_Rect rect;
    bool opaque;
  };
  std::vector<Part> parts;
};

class TextureCache {
 public:
  static constexpr int kMaxSvgSize = 4096;
  static constexpr size_t kSvgSizesKept = 4;
  // Pictures kept at most (bytes of pixels): close-ups opened one after another do not pile up;
  // the least recently drawn go first, never one drawn in this frame or the one before.
  static constexpr size_t kDefaultBudget = 6u << 20;

  static constexpr int kMaxWorkers = 2;

  explicit TextureCache(SDL_Renderer* renderer);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of `path` (relative to content_folder(), or absolute). For an SVG, `width` x
  // `height` is the size in output pixels it will be drawn at (0 x 0: its own size); PNGs ignore
  // it. Null when the image is missing or broken (logged on the first request only). The pointer
  // stays valid at least until the end of the frame (next_frame()).
  const Texture* get(std::string_view path, int width = 0, int height = 0);

  // Exact sizes: every SVG is rasterised at the size asked for at once, never stood in for by
  // the nearest raster (screenshots, which are single frames).
  void set_exact_sizes(bool on) { exact_sizes_ = on; }

  // Starts a new frame (the renderer calls it from begin_frame()): uploads what the workers made.
  void next_frame();
  // Uploads what the workers have finished, between frames (a window that draws nothing while
  // nothing changes still learns that an exact raster has come). Returns the keys uploaded since
  // the last call, by next_frame() too.
  std::vector<std::string> take_arrived();
  // Whether the last get() handed out a stand-in (a raster of another size, stretched) rather than
  // the picture at the size asked for, and the key of that size. A picture drawn from a stand-in
  // wants drawing again once its own raster has come.
  bool served_stand_in() const { return served_stand_in_; }
  const std::string& last_key() const { return last_key_; }
  // Frees every texture and forgets failures (a fixed file is then tried again).
  void clear();
  // Asks for an SVG at a size ahead of its first draw: rasterised on a worker thread, uploaded by
  // next_frame() or by the get() that needs it. PNGs and pictures already made are ignored.
  // Returns the bytes of pictures it queued (a stand-in's too).
  size_t prefetch(std::string_view path, int width, int height);
  size_t prefetching() const;
  // Whether a worker is making (or is to make) the picture of this key.
  bool pending(const std::string& key) const { return pending_.count(key) != 0; }
  // Waits for the baked pictures asked for (quick decodes) and uploads them: a scene's pictures are
  // loaded with the scene, so its first frame does not wait on them.
  void finish_baked();
  // The size an image has by itself (an SVG: what it rasterises at with no size given); what a
  // preserve-aspect picture is fitted by. Known without rasterising when the SVG is baked.
  std::optional<std::pair<int, int>> natural_size(std::string_view path);

  // The pictures baked at build time (opened from the streaming-assets folder on first use unless
  // set here: tests).
  void set_baked_art(BakedArt art);
  // SVG rasterisations done so far (on any thread), and those made on the main thread.
  uint64_t rasterised() const { return rasterised_; }
  uint64_t rasterised_here() const { return rasterised_here_; }
  // An SVG at `width` x `height` as an ARGB8888 surface with its transparent edges bled, exactly as
  // the cache makes it (0 x 0: its own size); null when it does not rasterise. Any thread.
  static SDL_Surface* rasterise(const std::string& source, int width, int height);

  // Frees the textures not drawn since `frame` (a scene change: what the new scene does not
  // show goes). Returns how many were freed.
  size_t release_unused_since(uint64_t frame);
  uint64_t frame() const { return frame_; }
  void set_budget(size_t bytes) { budget_ = bytes; }
  size_t budget() const { return budget_; }
  size_t bytes() const { return bytes_; }

  // How many files were decoded or rasterised so far (cache misses that succeeded or failed).
  uint64_t decodes() const { return decodes_; }
  size_t size() const { return textures_.size(); }

  static std::filesystem::path resolve(std::string_view path);
  // The key of an SVG at a size (as last_key() and take_arrived() name it).
  static std::string svg_key(std::string_view path, int width, int height);
  static bool is_svg(std::string_view path);

 private:
  struct Entry {
    Texture texture;
    uint64_t last_frame = 0;
  };
  using Size = std::pair<int, int>;
  struct Svg {
    std::string path;                            // as the scenes name it (the baked pictures' key)
    std::shared_ptr<const std::string> source;  // the file's bytes, read once
    const std::vector<BakedArt::Size>* baked = nullptr;  // baked sizes of these very bytes
    uint64_t hash = 0;
    bool miss_logged = false;
    std::vector<std::string> rasters;   // keys of its textures
    std::set<Size> wanted_now, wanted_before;  // sizes asked for this frame and the one before
    uint64_t frame = 0;
  };

  const Texture* load_png(const std::string& key, const std::filesystem::path& file,
                          std::string_view name);
  const Texture* load_svg(const std::string& key, Svg& svg, std::string_view name, int width,
                          int height);
  // Takes the surface. `prepared`: already ARGB8888 with its edges bled (rasterise_svg()).
  const Texture* store(const std::string& key, SDL_Surface* surface, std::string_view name,
                       bool prepared = false);
  const Texture* nearest_raster(Svg& svg, int width, int height);
  void drop_old_rasters(Svg& svg);
  void erase(std::unordered_map<std::string, Entry>::iterator it);
  // Worker side of prefetch().
  struct Job {
    std::string key, name;
    std::shared_ptr<const std::string> source;
    int width = 0, height = 0;
    bool baked = false;  // a PNG decode of a baked picture, not a rasterisation
    SDL_Surface* surface = nullptr;  // the result, ready for store()
    bool started = false, done = false;
  };
  void work();
  void upload(std::shared_ptr<Job> job);
  const Texture* take_prefetched(const std::string& key);
  void queue(const std::string& key, Svg& svg, int width, int height, bool baked);
  SDL_Surface* make(const Job& job);
  const BakedArt& baked_art();
  bool has_baked(const Svg& svg, int width, int height) const;
  // The baked size to stand in for `width` x `height`: the smallest that covers it, else the
  // largest. Null when the SVG has none.
  std::optional<BakedArt::Size> stand_in(const Svg& svg, int width, int height) const;
  const Texture* load_stand_in(Svg& svg, int width, int height);
  void log_miss(Svg& svg, int width, int height);
  static std::string key_of(const std::filesystem::path& file, int width, int height);
  std::mutex jobs_mutex_;
  std::condition_variable jobs_cv_, done_cv_;
  std::deque<std::shared_ptr<Job>> jobs_;                        // waiting and running, in order
  std::unordered_map<std::string, std::shared_ptr<Job>> pending_;  // main thread: by key
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  void keep_to_budget();
  void report_failure(std::string_view name, const std::string& why);
  Svg* svg_of(const std::filesystem::path& file, std::string_view name);

  SDL_Renderer* renderer_;
  std::unordered_map<std::string, Entry> textures_;
  std::unordered_map<std::string, Svg> svgs_;   // by file
  std::set<std::string, std::less<>> failed_;   // paths already reported
  uint64_t decodes_ = 0;
  uint64_t frame_ = 1;
  bool exact_sizes_ = false;
  size_t budget_ = kDefaultBudget;
  size_t bytes_ = 0;
  std::optional<BakedArt> baked_;
  std::atomic<uint64_t> rasterised_{0};
  bool served_stand_in_ = false;
  std::string last_key_;
  std::vector<std::string> arrived_;
  uint64_t rasterised_here_ = 0;
};

}  // namespace engine
