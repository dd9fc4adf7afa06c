#pragma once
// Helpers of the render tests: a throw-away content folder with generated pictures, log capture,
// and pixel reading.
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/platform/bundle.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace render_test {

namespace fs = std::filesystem;

// A content folder of its own for one test; the previous one comes back afterwards.
class TempContent {
 public:
  explicit TempContent(const std::string& name)
      : previous_(engine::content_folder()),
        dir_(fs::path(::testing::TempDir()) / ("mz_render_" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::set_content_folder(dir_);
  }
  ~TempContent() {
    engine::set_content_folder(previous_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

  void write_text(const std::string& rel, const std::string& bytes) const {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  // A PNG whose pixel (x, y) is pixel(x, y) as 0xRRGGBBAA.
  void write_png(const std::string& rel, int w, int h,
                 const std::function<uint32_t(int, int)>& pixel) const {
    fs::create_directories((dir_ / rel).parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
            pixel(x, y);
    IMG_SavePNG(s, (dir_ / rel).string().c_str());
    SDL_FreeSurface(s);
  }

 private:
  fs::path previous_;
  fs::path dir_;
};

// Captures log lines for the test's lifetime.
class LogCapture {
 public:
  LogCapture() {
    engine::log::set_capture(true);
    engine::log::clear_captured();
  }
  ~LogCapture() {
    engine::log::clear_captured();
    engine::log::set_capture(false);
  }
  // Lines that mention `needle`.
  int count(const std::string& needle) const {
    auto lines = engine::log::captured();
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(needle) != std::string::npos;
    }));
  }
};

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// A frame read back from the renderer.
struct Frame {
  std::vector<uint8_t> bytes;
  int width = 0, height = 0;
  Rgba at(int x, int y) const {
    size_t i = (size_t(y) * width + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }
  // Number of pixels in [x0, x1) x [y0, y1) for which `pred` holds.
  int count(int x0, int y0, int x1, int y1, const std::function<bool(Rgba)>& pred) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += pred(at(x, y));
    return n;
  }
};

inline bool near(Rgba c, Rgba want, int tolerance = 2) {
  return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
         std::abs(c.b - want.b) <= tolerance;
}

inline std::vector<char> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace render_test
