#pragma once
// The image cache: PNG and SVG files of the content folder decoded once into textures of one
// SDL renderer. An SVG is rasterised at the pixel size it is drawn at; the cache key is the file
// and that size. While a drawn size keeps changing (a scale tween, a window being resized) the
// nearest raster already made is stretched instead, and the exact size is rasterised once it has
// held for a frame, so an animation never rasterises every frame. A few sizes are kept per SVG.
// A missing or undecodable image is reported once by name and then yields no texture, so the
// caller draws nothing. Main thread only.
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <set>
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
};

class TextureCache {
 public:
  static constexpr int kMaxSvgSize = 4096;
  static constexpr size_t kSvgSizesKept = 4;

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

  // Starts a new frame (the renderer calls it from begin_frame()).
  void next_frame() { ++frame_; }
  // Frees every texture and forgets failures (a fixed file is then tried again).
  void clear();

  // How many files were decoded or rasterised so far (cache misses that succeeded or failed).
  uint64_t decodes() const { return decodes_; }
  size_t size() const { return textures_.size(); }

  static std::filesystem::path resolve(std::string_view path);
  static bool is_svg(std::string_view path);

 private:
  struct Entry {
    Texture texture;
    uint64_t last_frame = 0;
  };
  using Size = std::pair<int, int>;
  struct Svg {
    std::string source;                 // the file's bytes, read once
    std::vector<std::string> rasters;   // keys of its textures
    std::set<Size> wanted_now, wanted_before;  // sizes asked for this frame and the one before
    uint64_t frame = 0;
  };

  const Texture* load_png(const std::string& key, const std::filesystem::path& file,
                          std::string_view name);
  const Texture* load_svg(const std::string& key, Svg& svg, std::string_view name, int width,
                          int height);
  const Texture* store(const std::string& key, SDL_Surface* surface, std::string_view name);
  const Texture* nearest_raster(Svg& svg, int width, int height);
  void drop_old_rasters(Svg& svg);
  void report_failure(std::string_view name, const std::string& why);
  Svg* svg_of(const std::filesystem::path& file, std::string_view name);

  SDL_Renderer* renderer_;
  std::unordered_map<std::string, Entry> textures_;
  std::unordered_map<std::string, Svg> svgs_;   // by file
  std::set<std::string, std::less<>> failed_;   // paths already reported
  uint64_t decodes_ = 0;
  uint64_t frame_ = 1;
  bool exact_sizes_ = false;
};

}  // namespace engine
