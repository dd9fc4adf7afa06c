#pragma once
// Pictures the content pipeline rasterised at build time (tools/art, mz_art_bake): every SVG the
// scenes and prefabs draw, at the sizes they are drawn at on the reference canvas and at twice
// that, as PNGs in the "art" bundle of the streaming-assets folder. Loading one of those is a PNG
// decode instead of a rasterisation, and a PNG of another size stands in while the exact size is
// rasterised in the background.
//
// The bundle keeps the usual layout (engine/platform/bundle.hpp); only its index is read when it
// opens, and each picture is read from the file when it is asked for, so the whole art of the game
// is never in memory. Its asset "manifest" is JSON: {"version": 1, "pictures": {"<svg path>":
// {"hash": "<16 hex digits>", "own": [w, h], "sizes": [[w, h], ...]}}}: "own" is the size the SVG
// rasterises at by itself (what a preserve-aspect picture is fitted by). A picture is named
// "<svg path>@<w>x<h>". The hash is that of the SVG's bytes (svg_hash()): a picture baked
// from an older version of the file is not used. Thread-safe after open().
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class BakedArt {
 public:
  using Size = std::pair<int, int>;

  // Reads the bundle's index and manifest; an empty set (logged, unless the file is simply not
  // there) when it is missing or damaged.
  static BakedArt open(const std::filesystem::path& file);
  BakedArt() = default;

  bool empty() const { return pictures_.empty(); }
  // The sizes baked for `svg` (a content-relative path) whose bytes hash to `hash`; empty when the
  // SVG was never baked or has changed since.
  const std::vector<Size>* sizes(std::string_view svg, uint64_t hash) const;
  std::optional<Size> own_size(std::string_view svg, uint64_t hash) const;
  // The picture of `svg` at `size` as an ARGB8888 surface, ready to upload (its transparent edges
  // already bled); null when there is none or it does not decode. Any thread.
  SDL_Surface* load(std::string_view svg, Size size) const;

  static std::string name(std::string_view svg, Size size);
  static uint64_t svg_hash(std::string_view bytes);
  static std::string hex(uint64_t hash);

  // PNG bytes of an ARGB8888 surface (zlib at `level`), and back.
  static std::optional<std::string> encode(SDL_Surface* argb, int level = 6);
  static SDL_Surface* decode(std::string_view png);

 private:
  struct Entry { uint64_t offset = 0, size = 0; };
  struct Picture { uint64_t hash = 0; Size own{0, 0}; std::vector<Size> sizes; };
  std::filesystem::path file_;
  uint64_t base_ = 0;
  std::map<std::string, Entry, std::less<>> index_;
  std::map<std::string, Picture, std::less<>> pictures_;
};

}  // namespace engine
