// Headless frames: what lands on which pixel, clipping, caching, and bad pictures or fonts.
#include "engine/render/renderer.hpp"
#include "engine/render/scene_draw.hpp"

#include "render_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;
using namespace render_test;

namespace {

const Color kBackground{240 / 255.f, 240 / 255.f, 224 / 255.f, 1};
const Rgba kBg{240, 240, 224, 255};
const Rgba kGreen{32, 192, 64, 255};
const Rgba kRed{208, 48, 48, 255};
const Rgba kBlue{48, 80, 208, 255};

const char* kStarSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)"
    R"(<circle cx="16" cy="16" r="15" fill="#3050d0"/></svg>)";

// The art of the demo frame: a green disc PNG (96 px, transparent corners) and a blue disc SVG.
void write_demo_art(const TempContent& content) {
  content.write_png("art/disc.png", 96, 96, [](int x, int y) -> uint32_t {
    int dx = x - 48, dy = y - 48;
    return dx * dx + dy * dy < 44 * 44 ? 0x20C040FFu : 0x00000000u;
  });
  content.write_text("art/star.svg", kStarSvg);
}

const char* kTwoColourText =
    "<color=#d03030>ミナモ坂</color>へ<color=#3050d0>ようこそ</color>";
const Rect kTextBox{40, 300, 560, 200};

TextStyle demo_text_style() {
  TextStyle s;
  s.size = 48;
  s.align = HAlign::center;
  s.valign = VAlign::middle;
  return s;
}

// An image, an SVG, two-colour Japanese text and a translucent cover over the lower part.
void draw_demo_frame(Renderer& r) {
  r.begin_frame(kBackground);
  r.draw_image("art/disc.png", {40, 40, 192, 192});
  r.draw_image("art/star.svg", {300, 40, 96, 96});
  r.draw_text(kTwoColourText, demo_text_style(), kTextBox);
  r.fill_rect({0, 600, 640, 300}, Color{0, 0, 0, 0.5f});
}

Frame read(Renderer& r) {
  Frame f;
  f.bytes = r.read_pixels(&f.width, &f.height);
  return f;
}

std::unique_ptr<Renderer> headless(RendererOptions options = {}) {
  options.headless = true;
  return Renderer::create(options);
}

int pixels_unlike(const Frame& f, Rgba colour) {
  return f.count(0, 0, f.width, f.height, [&](Rgba c) { return !near(c, colour, 0); });
}

TEST(RenderFrame, ScreenshotsOfTheSameFrameAreByteIdentical) {
  TempContent content("demo");
  write_demo_art(content);
  // Inside the test's own folder, which goes with it.
  fs::path shots[2] = {content.dir() / "shot_a.png", content.dir() / "shot_b.png"};
  for (const fs::path& shot : shots) {
    // A fresh renderer each time: nothing carries over between the runs but the files.
    auto r = headless();
    ASSERT_TRUE(r);
    draw_demo_frame(*r);
    ASSERT_TRUE(r->screenshot(shot));
    r->present();
  }
  std::vector<char> a = file_bytes(shots[0]), b = file_bytes(shots[1]);
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "two runs of the same frame wrote different PNGs";
  // The PNG is the frame: decode it and compare with what the renderer holds.
  SDL_Surface* png = IMG_Load(shots[0].string().c_str());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->w, 640);
  EXPECT_EQ(png->h, 1136);
  SDL_FreeSurface(png);
}

// A walkthrough's screenshots take the frame's bytes as the frame holds them and leave the
// reordering to the encoder: the file still has exactly the frame's pixels.
TEST(RenderFrame, AScreenshotWrittenFromTheFramesOwnBytesHasItsPixels) {
  TempContent content("bgra");
  write_demo_art(content);
  auto r = headless();
  ASSERT_TRUE(r);
  draw_demo_frame(*r);
  int w = 0, h = 0;
  const std::vector<uint8_t> bgra = r->read_pixels_bgra(&w, &h);
  ASSERT_EQ(bgra.size(), size_t(640) * 1136 * 4);
  const fs::path shot = content.dir() / "bgra.png";
  FILE* f = std::fopen(shot.string().c_str(), "wb");
  ASSERT_TRUE(f);
  std::string error;
  ASSERT_TRUE(Renderer::write_png(f, bgra.data(), w, h, error, true)) << error;
  SDL_Surface* png = IMG_Load(shot.string().c_str());
  ASSERT_TRUE(png);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(png);
  ASSERT_TRUE(rgba);
  std::vector<uint8_t> decoded;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch);
    decoded.insert(decoded.end(), row, row + size_t(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  EXPECT_TRUE(decoded == r->read_pixels()) << "the PNG is not the frame";
}

// A window redraws only what changed: several areas far apart in one frame, each draw going to
// the areas it reaches. Over the previous frame that gives the very pixels of a whole new frame,
// translucent draws included (an area drawn twice would blend twice).
TEST(RenderFrame, SeveralAreasRedrawnInOneFrameGiveTheWholeFramesPixels) {
  TempContent content("areas");
  write_demo_art(content);
  auto draw = [](Renderer& r, float dx, const std::vector<Rect>* areas) {
    if (areas) r.begin_frame(kBackground, *areas);
    else r.begin_frame(kBackground);
    r.draw_image("art/disc.png", {40 + dx, 40, 192, 192});
    r.draw_image("art/star.svg", {400 - dx, 900, 96, 96}, DrawParams{Color::white(), 0.6f, 30});
    r.fill_rect({0, 880, 640, 60}, Color{0, 0, 0, 0.5f});
    r.draw_text(kTwoColourText, demo_text_style(), kTextBox);
  };
  auto r = headless();
  ASSERT_TRUE(r);
  draw(*r, 0, nullptr);
  // The disc and the star have moved by 3 canvas units; the text and the band stay.
  std::vector<Rect> areas{{38, 38, 200, 196}, {300, 840, 200, 200}, {30, 36, 10, 10}};
  FrameDigest::merge(areas);
  ASSERT_EQ(areas.size(), 2u);  // the overlapping pair became one; the far one stays apart
  draw(*r, 3, &areas);
  const std::vector<uint8_t> partial = r->read_pixels();
  draw(*r, 3, nullptr);
  EXPECT_TRUE(partial == r->read_pixels());
}

// Opaque pictures are copied without blending where that gives the same pixels: the frame must be
// exactly the one the plain blend gives, whole or cut into parts, at its own size or stretched,
// faded, tinted, turned, and in a partial frame's areas.
TEST(RenderFrame, AnOpaquePictureCopiedPlainlyGivesTheBlendsPixels) {
  TempContent content("opaque");
  auto shade = [](int x, int y) { return (uint32_t(x * 255 / 300) << 24) | (uint32_t(y * 255 / 300) << 16) | 0x6000FFu; };
  content.write_png("solid.png", 200, 160, shade);
  // Opaque but for a translucent seam across it and a transparent corner (an SVG's edges).
  content.write_png("seamed.png", 300, 260, [&](int x, int y) -> uint32_t {
    if (x + y < 40) return 0;
    if (y == 150 || x == 77) return (shade(x, y) & ~0xFFu) | 0x80u;
    return shade(x, y);
  });
  struct Case {
    const char* what;
    Rect dst;
    DrawParams params;
    bool areas;
  };
  DrawParams faded, tinted, turned;
  faded.alpha = 0.5f;
  tinted.tint = Color{1, 0.5f, 0.25f, 1};
  turned.rotation = 20;
  const Case cases[] = {
      {"at its own size", {37, 51, 0, 0}, {}, false},
      {"stretched", {20, 30, 1.5f, 1.25f}, {}, false},
      {"shrunk", {20, 30, 0.7f, 0.6f}, {}, false},
      {"faded", {37, 51, 0, 0}, faded, false},
      {"tinted", {37, 51, 0, 0}, tinted, false},
      {"turned", {60, 80, 0, 0}, turned, false},
      {"in a partial frame's areas", {37, 51, 0, 0}, {}, true},
  };
  auto r = headless();
  ASSERT_TRUE(r);
  for (const char* file : {"solid.png", "seamed.png"}) {
    const Texture* t = r->textures().get(file);
    ASSERT_TRUE(t);
    EXPECT_TRUE(std::string(file) == "solid.png" ? t->opaque : !t->opaque && !t->parts.empty()) << file;
    const Texture blended{t->sdl, t->width, t->height};  // the same picture, always blended
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + " " + c.what);
      // Sizes in the table are factors of the picture's own size; 0 is its own size.
      const Rect dst{c.dst.x, c.dst.y, c.dst.w > 0 ? std::round(t->width * c.dst.w) : float(t->width),
                     c.dst.h > 0 ? std::round(t->height * c.dst.h) : float(t->height)};
      auto frame = [&](const Texture* picture) {
        const std::vector<Rect> areas{{0, 0, 640, 120}, {0, 200, 300, 300}};
        r->begin_frame(kBackground);
        if (c.areas) r->begin_frame(kBackground, areas);  // over a known previous frame
        r->fill_rect({0, 100, 640, 40}, Color{0.8f, 0.1f, 0.1f, 1});  // something to show through
        r->draw_texture(picture, dst, c.params);
        return r->read_pixels();
      };
      const std::vector<uint8_t> want = frame(&blended);
      EXPECT_TRUE(frame(t) == want);
    }
  }
}

TEST(RenderFrame, EveryPartLandsWhereItWasDrawn) {
  TempContent content("parts");
  write_demo_art(content);
  auto r = headless();
  ASSERT_TRUE(r);
  draw_demo_frame(*r);
  Frame f = read(*r);
  ASSERT_EQ(f.width, 640);
  EXPECT_EQ(f.at(5, 5), kBg);
  EXPECT_TRUE(near(f.at(136, 136), kGreen)) << f.at(136, 136);   // centre of the disc, scaled 2x
  EXPECT_EQ(f.at(42, 42), kBg);                                  // its transparent corner
  EXPECT_TRUE(near(f.at(348, 88), kBlue)) << f.at(348, 88);      // the SVG at 96 px
  EXPECT_TRUE(near(f.at(320, 750), {120, 120, 112, 255})) << f.at(320, 750);  // 50% black cover
  EXPECT_EQ(f.at(320, 599), kBg);

  // The text: red glyphs left of blue ones, all inside the box.
  int red_max_x = -1, blue_min_x = 10000, red = 0, blue = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      Rgba c = f.at(x, y);
      bool is_red = near(c, kRed, 6), is_blue = near(c, kBlue, 6);
      if (!is_red && !is_blue) continue;
      if (y < 150) continue;  // the blue SVG
      EXPECT_TRUE(kTextBox.contains({float(x), float(y)})) << x << "," << y;
      if (is_red) ++red, red_max_x = std::max(red_max_x, x);
      if (is_blue) ++blue, blue_min_x = std::min(blue_min_x, x);
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(blue, 100);
  EXPECT_LT(red_max_x, blue_min_x);
}

TEST(RenderFrame, ARepeatedFrameDecodesAndRasterisesNothing) {
  TempContent content("repeat");
  write_demo_art(content);
  auto r = headless();
  ASSERT_TRUE(r);
  draw_demo_frame(*r);
  uint64_t decodes = r->textures().decodes();
  TextCache::Stats text = r->texts().stats();
  EXPECT_EQ(decodes, 2u);
  EXPECT_EQ(text.textures, 1u);
  for (int frame = 0; frame < 3; ++frame) draw_demo_frame(*r);
  EXPECT_EQ(r->textures().decodes(), decodes);
  EXPECT_EQ(r->texts().stats().layouts, text.layouts);
  EXPECT_EQ(r->texts().stats().runs, text.runs);
  EXPECT_EQ(r->texts().stats().textures, text.textures);
}

TEST(TextureCache, AnSvgIsRasterisedAtItsSizeOnceThatSizeHolds) {
  TempContent content("svg_sizes");
  content.write_text("art/star.svg", kStarSvg);
  auto r = headless();
  ASSERT_TRUE(r);
  auto frame = [&](float size) {
    r->begin_frame(Color::black());
    r->draw_image("art/star.svg", {0, 0, size, size});
  };
  auto decodes = [&] { return r->textures().decodes(); };
  frame(96);
  EXPECT_EQ(decodes(), 1u);  // the first sight of a picture rasterises at once

  // A tween: a new size every frame stretches the raster there is, at the size asked for.
  for (int i = 1; i <= 10; ++i) frame(96 + 10.f * i);
  EXPECT_EQ(decodes(), 1u);
  Frame f = read(*r);
  EXPECT_TRUE(near(f.at(185, 98), kBlue, 8)) << f.at(185, 98);  // disc of radius ~92 at 196 px
  EXPECT_EQ(f.at(195, 5), (Rgba{0, 0, 0, 255}));

  // The size holds: rasterised once at it (on a worker, the raster there is standing in till it is
  // made), then reused, as is the earlier size.
  auto settle = [&] {
    for (int i = 0; i < 500 && r->textures().prefetching() > 0; ++i) {
      SDL_Delay(2);
      r->textures().next_frame();
    }
  };
  frame(196);
  frame(196);
  settle();
  frame(196);
  frame(96);
  EXPECT_EQ(decodes(), 2u);
  const Texture* t = r->textures().get("art/star.svg", 196, 196);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 196);

  // Only a few sizes of one picture are kept.
  for (float size : {50.f, 60.f, 70.f, 80.f}) frame(size), frame(size), settle();
  EXPECT_EQ(decodes(), 6u);
  EXPECT_LE(r->textures().size(), TextureCache::kSvgSizesKept);
}

TEST(TextureCache, ABudgetFreesTheLeastRecentlyDrawnAndASceneChangeWhatItNoLongerShows) {
  TempContent content("budget");
  for (int i = 0; i < 3; ++i)
    content.write_png("art/p" + std::to_string(i) + ".png", 64, 64, [](int, int) { return 0x20C040FFu; });
  auto r = headless();
  ASSERT_TRUE(r);
  TextureCache& cache = r->textures();
  cache.set_budget(2 * 64 * 64 * 4);
  auto frame = [&](std::initializer_list<int> pictures) {
    r->begin_frame(kBackground);
    for (int i : pictures) r->draw_image("art/p" + std::to_string(i) + ".png", {0, 0, 64, 64});
  };
  frame({0});
  frame({1});
  frame({2});  // over the budget: the picture drawn longest ago goes, the last frame's stays
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_LE(cache.bytes(), size_t(2 * 64 * 64 * 4));
  EXPECT_EQ(cache.decodes(), 3u);
  frame({1, 2});  // both still there
  EXPECT_EQ(cache.decodes(), 3u);
  frame({0, 1, 2});  // everything on one frame: nothing of this frame is freed, even over budget
  EXPECT_EQ(cache.decodes(), 4u);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(read(*r).at(10, 10), kGreen);

  // A new scene shows only p2: once it has drawn, the others are freed.
  const uint64_t first = cache.frame() + 1;
  frame({2});
  EXPECT_EQ(cache.release_unused_since(first), 2u);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), size_t(64 * 64 * 4));
}

TEST(TextureCache, APrefetchedSvgIsMadeAheadAndDrawsTheSamePixels) {
  TempContent content("prefetch");
  write_demo_art(content);
  auto direct = headless();
  auto ahead = headless();
  ASSERT_TRUE(direct && ahead);
  direct->begin_frame(kBackground);
  direct->draw_image("art/star.svg", {300, 40, 96, 96});

  ahead->textures().prefetch("art/star.svg", 96, 96);
  ahead->textures().prefetch("art/star.svg", 96, 96);  // asked twice, made once
  ahead->textures().prefetch("art/disc.png", 96, 96);  // PNGs are decoded when drawn
  EXPECT_EQ(ahead->textures().prefetching(), 1u);
  for (int i = 0; i < 500 && ahead->textures().prefetching() > 0; ++i) {
    SDL_Delay(2);
    ahead->textures().next_frame();  // uploads what the worker finished
  }
  EXPECT_EQ(ahead->textures().prefetching(), 0u);
  EXPECT_EQ(ahead->textures().decodes(), 1u);
  ahead->begin_frame(kBackground);
  ahead->draw_image("art/star.svg", {300, 40, 96, 96});
  EXPECT_EQ(ahead->textures().decodes(), 1u);  // the draw found it made
  EXPECT_EQ(read(*ahead).bytes, read(*direct).bytes);

  // A draw that comes before the worker is done does not wait: the raster there is stands in.
  const uint64_t here = ahead->textures().rasterised_here();
  ahead->textures().prefetch("art/star.svg", 48, 48);
  ahead->begin_frame(kBackground);
  ahead->draw_image("art/star.svg", {300, 40, 48, 48});
  EXPECT_TRUE(near(read(*ahead).at(324, 64), kBlue, 8));
  EXPECT_EQ(ahead->textures().rasterised_here(), here);
  // With nothing to stand in, it takes the picture over instead of waiting in line.
  ahead->textures().clear();
  ahead->textures().prefetch("art/star.svg", 48, 48);
  ahead->begin_frame(kBackground);
  ahead->draw_image("art/star.svg", {300, 40, 48, 48});
  EXPECT_EQ(ahead->textures().prefetching(), 0u);
  EXPECT_TRUE(near(read(*ahead).at(324, 64), kBlue, 8));
}

TEST(RenderFrame, NestedClipsIntersectAndPopRestores) {
  auto r = headless();
  ASSERT_TRUE(r);
  r->begin_frame(Color::black());
  r->push_clip({100, 100, 200, 200});
  r->push_clip({150, 50, 200, 100});  // with the outer: 150..300 x 100..150
  r->fill_rect({0, 0, 640, 1136}, Color::white());
  r->pop_clip();
  r->fill_rect({100, 250, 10, 10}, Color{0, 0, 1, 1});  // inside the outer clip
  r->fill_rect({90, 250, 5, 5}, Color{0, 1, 0, 1});     // outside it
  r->push_clip({400, 400, 10, 10});                     // disjoint: an empty clip
  r->fill_rect({0, 0, 640, 1136}, Color{1, 0, 0, 1});
  r->pop_clip();
  r->pop_clip();
  EXPECT_EQ(r->clip_depth(), 0u);
  Frame f = read(*r);
  const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
  EXPECT_EQ(f.at(160, 110), white);
  EXPECT_EQ(f.at(299, 149), white);
  EXPECT_EQ(f.at(140, 110), black);  // in the outer clip only
  EXPECT_EQ(f.at(160, 160), black);  // below the inner
  EXPECT_EQ(f.at(305, 120), black);  // right of the outer
  EXPECT_EQ(f.at(105, 255), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(f.at(92, 252), black);
  EXPECT_EQ(f.at(405, 405), black);
}

TEST(RenderFrame, RotationTurnsAboutThePivot) {
  TempContent content("rotate");
  content.write_png("bar.png", 40, 20, [](int, int) { return 0xFFFFFFFFu; });
  struct Case {
    const char* name;
    Vec2 pivot;
    Vec2 covered, uncovered;  // canvas points
  };
  // A 40 x 20 bar at (100, 100) turned 90 degrees clockwise.
  const Case cases[] = {
      {"about its centre", {0.5f, 0.5f}, {120, 92}, {103, 110}},
      {"about its top-left corner", {0, 0}, {90, 135}, {110, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = headless();
    ASSERT_TRUE(r);
    r->begin_frame(Color::black());
    DrawParams p;
    p.rotation = 90;
    p.pivot = c.pivot;
    r->draw_image("bar.png", {100, 100, 40, 20}, p);
    r->fill_rect({500, 500, 40, 20}, Color::white(), p);  // a rotated fill turns the same way
    Frame f = read(*r);
    EXPECT_EQ(f.at(int(c.covered.x), int(c.covered.y)), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(f.at(int(c.uncovered.x), int(c.uncovered.y)), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(f.at(int(c.covered.x) + 400, int(c.covered.y) + 400), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(f.at(int(c.uncovered.x) + 400, int(c.uncovered.y) + 400), (Rgba{0, 0, 0, 255}));
  }
}

TEST(RenderFrame, TintAndAlphaMultiply) {
  TempContent content("tint");
  content.write_png("white.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
  auto r = headless();
  ASSERT_TRUE(r);
  r->begin_frame(Color::black());
  DrawParams p;
  p.tint = Color{1, 0.5f, 0, 1};
  p.alpha = 0.5f;
  r->draw_image("white.png", {0, 0, 64, 64}, p);
  r->fill_rect({100, 0, 64, 64}, Color{0, 0, 1, 0.5f}, p);  // tint multiplies the fill too
  Frame f = read(*r);
  EXPECT_TRUE(near(f.at(32, 32), {128, 64, 0, 255}, 1)) << f.at(32, 32);
  EXPECT_TRUE(near(f.at(132, 32), {0, 0, 0, 255}, 1)) << f.at(132, 32);  // blue x tint blue 0
}

TEST(RenderFrame, TypewriterRevealsCharactersWithoutRasterising) {
  auto r = headless();
  ASSERT_TRUE(r);
  TextStyle style;
  style.size = 40;
  style.color = Color::white();
  const Rect box{0, 0, 640, 200};
  auto lit_columns_beyond = [&](int x0) {
    Frame f = read(*r);
    return f.count(x0, 0, 640, 200, [](Rgba c) { return c.r > 64; });
  };
  r->begin_frame(Color::black());
  r->draw_text("あいうえお\nかきくけこ", style, box);
  TextCache::Stats full = r->texts().stats();
  EXPECT_GT(lit_columns_beyond(120), 0);

  r->begin_frame(Color::black());
  r->draw_text("あいうえお\nかきくけこ", style, box, {}, 2);  // "あい"
  Frame f = read(*r);
  EXPECT_GT(f.count(0, 0, 80, 50, [](Rgba c) { return c.r > 64; }), 0);
  EXPECT_EQ(f.count(82, 0, 640, 200, [](Rgba c) { return c.r > 64; }), 0);
  EXPECT_EQ(f.count(0, 50, 640, 200, [](Rgba c) { return c.r > 64; }), 0);  // second line hidden

  r->begin_frame(Color::black());
  r->draw_text("あいうえお\nかきくけこ", style, box, {}, 7);  // first line, "\n", "か"
  f = read(*r);
  EXPECT_GT(f.count(160, 0, 200, 45, [](Rgba c) { return c.r > 64; }), 0);   // "お"
  EXPECT_GT(f.count(0, 45, 40, 90, [](Rgba c) { return c.r > 64; }), 0);     // "か"
  EXPECT_EQ(f.count(42, 45, 640, 90, [](Rgba c) { return c.r > 64; }), 0);   // not "き"

  EXPECT_EQ(r->texts().stats().runs, full.runs);
  EXPECT_EQ(r->texts().stats().textures, full.textures);
}

TEST(TextCache, EvictsTheLeastRecentlyUsedButNothingOfThisFrame) {
  auto r = headless();
  ASSERT_TRUE(r);
  TextCache cache(r->sdl(), default_font_path(), /*max_texts=*/2);
  TextStyle style;
  auto layouts = [&] { return cache.stats().layouts; };
  cache.render("A", style, {100, 50}, 1);
  cache.next_frame();
  cache.render("B", style, {100, 50}, 1);
  cache.next_frame();
  cache.render("A", style, {100, 50}, 1);  // A is now newer than B
  cache.next_frame();
  cache.render("C", style, {100, 50}, 1);  // evicts B
  EXPECT_EQ(layouts(), 3u);
  cache.next_frame();
  cache.render("A", style, {100, 50}, 1);
  EXPECT_EQ(layouts(), 3u) << "A was used more recently than B and must have stayed";
  cache.render("B", style, {100, 50}, 1);
  EXPECT_EQ(layouts(), 4u);
  // A and B were drawn in this frame: D goes over the bound rather than free them mid-frame.
  cache.render("D", style, {100, 50}, 1);
  EXPECT_EQ(cache.size(), 3u);

  // Another width or colour is another text.
  cache.render("A", style, {200, 50}, 1);
  TextStyle red = style;
  red.color = Color{1, 0, 0, 1};
  cache.render("A", red, {100, 50}, 1);
  EXPECT_EQ(layouts(), 7u);
}

TEST(TextCache, KeepsToItsBytesButNothingOfThisFrame) {
  auto r = headless();
  ASSERT_TRUE(r);
  TextCache cache(r->sdl());
  TextStyle style;
  style.size = 40;
  cache.render("ひなた", style, {300, 60}, 1);
  const size_t one = cache.text_bytes();
  ASSERT_GT(one, 0u);
  cache.set_budgets(3 * one, 2 * cache.run_bytes());
  // One text a frame, each a little different: the oldest go as the budget fills.
  const char* lines[] = {"そうた", "かえで", "あおい", "みなと", "ゆずき", "はると"};
  for (const char* line : lines) {
    cache.next_frame();
    cache.render(line, style, {300, 60}, 1);
    EXPECT_LE(cache.text_bytes(), 3 * one + one / 2) << line;
    EXPECT_LE(cache.run_bytes(), 3 * one) << line;
  }
  EXPECT_LE(cache.size(), 4u);
  // All in one frame: nothing drawn in it is freed, even over the budget.
  cache.next_frame();
  for (const char* line : lines) cache.render(line, style, {300, 60}, 1);
  EXPECT_EQ(cache.size(), std::size(lines));
  // The next frame draws one of them and a text that was freed: the rest go as it comes back.
  cache.next_frame();
  cache.render("そうた", style, {300, 60}, 1);
  cache.render("ひなた", style, {300, 60}, 1);
  EXPECT_LE(cache.text_bytes(), 3 * one + one / 2);
}

TEST(RenderErrors, AMissingOrBrokenImageIsReportedOnceAndDrawsNothing) {
  TempContent content("bad_images");
  content.write_text("broken.png", "this is not a png");
  content.write_text("broken.svg", "neither is this an svg");
  const char* names[] = {"missing.png", "missing.svg", "broken.png", "broken.svg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    LogCapture log;
    auto r = headless();
    ASSERT_TRUE(r);
    for (int frame = 0; frame < 2; ++frame) {
      r->begin_frame(kBackground);
      r->draw_image(name, {0, 0, 100, 100});
      DrawParams turned;
      turned.rotation = 30;
      r->draw_image(name, {0, 0, 50, 50}, turned);
    }
    EXPECT_EQ(log.count(name), 1);
    EXPECT_EQ(r->textures().get(name), nullptr);
    EXPECT_EQ(pixels_unlike(read(*r), kBg), 0);
  }
}

TEST(RenderErrors, AMissingOrBrokenFontIsReportedOnceAndTextDrawsNothing) {
  TempContent content("bad_fonts");
  content.write_text("broken-font.ttf", "not a font at all");
  const fs::path fonts[] = {content.dir() / "missing-font.ttf", content.dir() / "broken-font.ttf"};
  for (const fs::path& font : fonts) {
    SCOPED_TRACE(font.string());
    LogCapture log;
    RendererOptions options;
    options.font_file = font;
    auto r = headless(options);
    ASSERT_TRUE(r);
    for (int frame = 0; frame < 2; ++frame) {
      r->begin_frame(kBackground);
      r->draw_text(kTwoColourText, demo_text_style(), kTextBox);
      r->draw_text("別のテキスト", demo_text_style(), kTextBox, {}, 3);
    }
    EXPECT_EQ(log.count(font.filename().string()), 1);
    EXPECT_EQ(pixels_unlike(read(*r), kBg), 0);
  }
}

TEST(RenderErrors, AnUnwritableScreenshotIsReportedWithItsPath) {
  LogCapture log;
  auto r = headless();
  ASSERT_TRUE(r);
  r->begin_frame();
  EXPECT_FALSE(r->screenshot("/proc/no-such-dir/shot.png"));
  EXPECT_EQ(log.count("/proc/no-such-dir/shot.png"), 1);
}

TEST(RenderWindow, DrawingAndPointerMappingAgreeAcrossTheBars) {
  // SDL's dummy video driver gives a real window surface without a display.
  RendererOptions options;
  options.width = 400;
  options.height = 400;
  auto r = Renderer::create(options);
  if (!r) GTEST_SKIP() << "no video driver for a window";
  ASSERT_FALSE(r->headless());
  r->begin_frame(Color::white());
  r->fill_rect({100, 100, 50, 50}, Color{1, 0, 0, 1});
  Frame f = read(*r);
  ASSERT_EQ(f.width, 400);
  const Letterbox& lb = r->letterbox();
  Rect vp = lb.viewport();
  EXPECT_GT(vp.x, 0);  // side bars
  EXPECT_EQ(vp.h, 400);

  EXPECT_EQ(f.at(int(vp.x) - 1, 200), (Rgba{0, 0, 0, 255}));      // bar
  EXPECT_EQ(f.at(int(vp.x + vp.w), 200), (Rgba{0, 0, 0, 255}));   // bar
  EXPECT_EQ(f.at(int(vp.x), 200), (Rgba{255, 255, 255, 255}));    // canvas edge

  // Where the red square was drawn is where a click finds it.
  Vec2 centre = lb.to_output(Vec2{125, 125});
  EXPECT_EQ(f.at(int(centre.x), int(centre.y)), (Rgba{255, 0, 0, 255}));
  Vec2 back = r->window_to_canvas({std::floor(centre.x) + 0.5f, std::floor(centre.y) + 0.5f});
  EXPECT_NEAR(back.x, 125, 1.5f / lb.scale);
  EXPECT_NEAR(back.y, 125, 1.5f / lb.scale);
  EXPECT_FALSE(lb.in_canvas(r->window_to_canvas({vp.x - 1, 200})));
  Vec2 touched = r->touch_to_canvas({0.5f, 0.5f});
  EXPECT_NEAR(touched.x, 320, 2);
  EXPECT_NEAR(touched.y, 568, 2);
}

}  // namespace
