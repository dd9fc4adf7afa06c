// Per-frame draw cost at 640 x 1136 headless (SDL's software renderer): a busy screen of 200
// alpha-blended 96 px images (soft-edged PNGs) and 20 Japanese text lines, with the text cache
// doing its job and with every text rendered again each frame (what the cache saves). Also: the
// same screen under a canvas-group fade (every image alpha-modulated, which SDL blits on a slower
// path), the full-screen cover of a fade, and an empty frame as the floor.
#include "engine/platform/bundle.hpp"
#include "engine/render/renderer.hpp"

#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Scene {
  std::unique_ptr<Renderer> renderer;
  std::vector<Rect> images;
  std::vector<std::string> lines;
  fs::path dir;

  Scene() {
    dir = fs::temp_directory_path() / "mz_bench_render_draw";
    fs::create_directories(dir);
    // A disc with a soft edge: every pixel of its rim needs real blending.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_RGBA8888);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) {
        float d = std::sqrt(float((x - 48) * (x - 48) + (y - 48) * (y - 48)));
        int a = d < 40 ? 255 : d < 47 ? int(255 * (47 - d) / 7) : 0;
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
            0xF0A03000u | uint32_t(a);
      }
    IMG_SavePNG(s, (dir / "disc.png").string().c_str());
    SDL_FreeSurface(s);
    set_content_folder(dir);

    RendererOptions options;
    options.headless = true;
    renderer = Renderer::create(options);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 200; ++i)
      images.push_back({float(next() % 560), float(next() % 1060), 96, 96});
    for (int i = 0; i < 20; ++i)
      lines.push_back("ステージ" + std::to_string(i + 1) +
                      "：<color=#d03030>ふしぎな扉</color>のなぞを解こう");
  }
  ~Scene() {
    renderer.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void frame(bool draw, float alpha = 1) {
    Renderer& r = *renderer;
    r.begin_frame(Color{0.95f, 0.93f, 0.88f, 1});
    if (draw) {
      DrawParams p;
      p.alpha = alpha;
      for (const Rect& rect : images) r.draw_image("disc.png", rect, p);
      TextStyle style;
      style.size = 28;
      for (int i = 0; i < 20; ++i)
        r.draw_text(lines[i], style, {20, 20 + i * 54.f, 600, 50}, p);
    }
    r.present();
  }
};

void BM_EmptyFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.frame(false);
}

void BM_Frame200Images20CachedTexts(benchmark::State& state) {
  Scene scene;
  scene.frame(true);  // fill the caches
  for (auto _ : state) scene.frame(true);
}

void BM_Frame200Images20TextsRenderedEachFrame(benchmark::State& state) {
  Scene scene;
  scene.frame(true);
  for (auto _ : state) {
    scene.renderer->texts().clear();  // no cache: lay out and rasterise every line again
    scene.frame(true);
  }
}

void BM_Frame200Images20CachedTextsFading(benchmark::State& state) {
  Scene scene;
  scene.frame(true, 0.8f);
  for (auto _ : state) scene.frame(true, 0.8f);
}

void BM_FullScreenCover(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.renderer->begin_frame();
    scene.renderer->fill_rect({0, 0, kCanvasWidth, kCanvasHeight}, Color{0, 0, 0, 0.5f});
    scene.renderer->present();
  }
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenCover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame200Images20CachedTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame200Images20TextsRenderedEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame200Images20CachedTextsFading)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
