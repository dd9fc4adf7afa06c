// Pictures baked at build time: the same pixels as rasterising, used only while they match their
// SVG, standing in for other sizes without a stall, and a damaged set never breaks drawing.
#include "engine/render/baked_art.hpp"
#include "engine/render/renderer.hpp"

#include "render_fixture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

using namespace engine;
using namespace render_test;

namespace {

// Soft edges and a transparent corner: what the bled edges and the alpha must survive.
const char* kBadgeSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)"
    R"(<rect x="2" y="2" width="30" height="16" rx="6" fill="#d03030" fill-opacity="0.7"/>)"
    R"(<circle cx="32" cy="10" r="7" fill="#3050d0"/></svg>)";

std::vector<uint8_t> pixels(SDL_Surface* s) {
  std::vector<uint8_t> out;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    out.insert(out.end(), row, row + size_t(s->w) * 4);
  }
  SDL_UnlockSurface(s);
  return out;
}

// Bakes `svg` (its content-relative path and bytes) at `sizes` into a bundle file, as the content
// pipeline does.
void bake(const fs::path& file, const std::string& svg, const std::string& bytes,
          const std::vector<BakedArt::Size>& sizes) {
  std::vector<std::pair<std::string, std::string>> assets;
  nlohmann::json list = nlohmann::json::array();
  for (auto s : sizes) {
    SDL_Surface* surface = TextureCache::rasterise(bytes, s.first, s.second);
    ASSERT_TRUE(surface);
    assets.emplace_back(BakedArt::name(svg, s), *BakedArt::encode(surface));
    SDL_FreeSurface(surface);
    list.push_back({s.first, s.second});
  }
  SDL_Surface* own = TextureCache::rasterise(bytes, 0, 0);
  nlohmann::json manifest{{"version", 1},
                          {"pictures", {{svg, {{"hash", BakedArt::hex(BakedArt::svg_hash(bytes))},
                                               {"own", {own->w, own->h}}, {"sizes", list}}}}}};
  SDL_FreeSurface(own);
  assets.insert(assets.begin(), {"manifest", manifest.dump()});
  ASSERT_TRUE(Bundle::write(file, assets));
}

std::unique_ptr<Renderer> headless() {
  RendererOptions o;
  o.headless = true;
  return Renderer::create(o);
}

TEST(BakedArt, APictureDecodesToExactlyTheRasterisersPixels) {
  struct Case { int w, h; } cases[] = {{40, 20}, {83, 41}, {7, 3}, {200, 60}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SDL_Surface* made = TextureCache::rasterise(kBadgeSvg, c.w, c.h);
    ASSERT_TRUE(made);
    auto png = BakedArt::encode(made);
    ASSERT_TRUE(png);
    SDL_Surface* back = BakedArt::decode(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->w, made->w);
    EXPECT_EQ(back->h, made->h);
    EXPECT_EQ(back->format->format, Uint32(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_EQ(pixels(back), pixels(made));  // transparent pixels keep their bled colour too
    SDL_FreeSurface(back);
    SDL_FreeSurface(made);
  }
  EXPECT_EQ(BakedArt::decode("not a png"), nullptr);
}

TEST(BakedArt, TheCacheUsesBakedPicturesAndStandsThemInForOtherSizes) {
  TempContent content("baked");
  content.write_text("art/badge.svg", kBadgeSvg);
  bake(content.dir() / "art.bundle", "art/badge.svg", kBadgeSvg, {{80, 40}, {160, 80}});
  auto baked = headless();
  auto plain = headless();
  ASSERT_TRUE(baked && plain);
  baked->textures().set_baked_art(BakedArt::open(content.dir() / "art.bundle"));
  plain->textures().set_baked_art(BakedArt{});
  plain->textures().set_exact_sizes(true);  // the reference: every size rasterised at once
  auto frame = [](Renderer& r, float w) {
    r.begin_frame(Color::black());
    r.draw_image("art/badge.svg", {10, 10, w, w / 2});
    return r.read_pixels();
  };
  LogCapture log;

  // At a baked size: no rasterising at all, and the very pixels of a rasterised frame.
  EXPECT_EQ(frame(*baked, 80), frame(*plain, 80));
  EXPECT_EQ(baked->textures().rasterised(), 0u);
  EXPECT_EQ(log.count("badge.svg: no baked picture at 80x40;"), 0);
  // Its own size is known without rasterising it (a preserve-aspect picture is fitted by it).
  EXPECT_EQ(baked->textures().natural_size("art/badge.svg"), (std::pair{40, 20}));
  EXPECT_EQ(baked->textures().rasterised(), 0u);

  // At another size the nearest baked picture stands in at once, and once the size holds a worker
  // makes the exact one: nothing is rasterised in a frame. The miss is logged once.
  frame(*baked, 100);
  frame(*baked, 100);
  EXPECT_EQ(baked->textures().rasterised_here(), 0u);
  EXPECT_EQ(log.count("image art/badge.svg: no baked picture at 100x50;"), 1);
  for (int i = 0; i < 500 && baked->textures().prefetching() > 0; ++i) {
    SDL_Delay(2);
    baked->textures().next_frame();
  }
  EXPECT_EQ(baked->textures().rasterised(), 1u);
  EXPECT_EQ(frame(*baked, 100), frame(*plain, 100));
  frame(*baked, 120);
  EXPECT_EQ(log.count("badge.svg: no baked picture at 120x60;"), 0);

  // Screenshots want exact sizes at once: rasterised in the frame, the same pixels.
  baked->textures().set_exact_sizes(true);
  EXPECT_EQ(frame(*baked, 140), frame(*plain, 140));
}

// A window draws nothing while nothing changes, so a picture drawn from a stand-in must say so:
// the frame is marked, and once the worker's exact raster is there its area comes back (once) to
// be drawn again, which then shows the exact pixels. A frame of exact rasters wants nothing more.
TEST(BakedArt, AStandInsAreaComesBackWhenItsExactRasterArrives) {
  TempContent content("arrive");
  content.write_text("art/badge.svg", kBadgeSvg);
  bake(content.dir() / "art.bundle", "art/badge.svg", kBadgeSvg, {{80, 40}, {160, 80}});
  auto baked = headless();
  auto plain = headless();
  ASSERT_TRUE(baked && plain);
  baked->textures().set_baked_art(BakedArt::open(content.dir() / "art.bundle"));
  plain->textures().set_baked_art(BakedArt{});
  plain->textures().set_exact_sizes(true);
  const Rect dst{10, 10, 80, 40};
  auto draw = [&](Renderer& r, const std::vector<Rect>& areas) {
    r.begin_frame(Color::black(), areas);
    r.draw_image("art/badge.svg", dst);
  };

  draw(*baked, {});
  EXPECT_FALSE(baked->drew_stand_in());  // a baked size is exact
  draw(*baked, {});
  EXPECT_FALSE(baked->drew_stand_in());
  EXPECT_TRUE(baked->take_arrived_areas().empty());

  const Rect moved{10, 10, 100, 50};
  auto draw_moved = [&](Renderer& r, const std::vector<Rect>& areas) {
    r.begin_frame(Color::black(), areas);
    r.draw_image("art/badge.svg", moved);
  };
  draw_moved(*baked, {});
  EXPECT_TRUE(baked->drew_stand_in());
  draw_moved(*baked, {});  // the size holds: a worker makes it
  EXPECT_TRUE(baked->drew_stand_in());
  std::vector<Rect> areas;
  for (int i = 0; i < 1000 && areas.empty(); ++i) {
    SDL_Delay(2);
    areas = baked->take_arrived_areas();  // no frame drawn meanwhile
  }
  ASSERT_FALSE(areas.empty());
  const Rect out = baked->letterbox().to_output(moved);
  const Rect all = [&] {
    Rect u = areas[0];
    for (const Rect& a : areas) {
      const float x0 = std::fmin(u.x, a.x), y0 = std::fmin(u.y, a.y);
      u = {x0, y0, std::fmax(u.x + u.w, a.x + a.w) - x0, std::fmax(u.y + u.h, a.y + a.h) - y0};
    }
    return u;
  }();
  EXPECT_LE(all.x, out.x);
  EXPECT_LE(all.y, out.y);
  EXPECT_GE(all.x + all.w, out.x + out.w);
  EXPECT_GE(all.y + all.h, out.y + out.h);
  EXPECT_TRUE(baked->take_arrived_areas().empty());  // handed out once

  draw_moved(*baked, areas);
  EXPECT_FALSE(baked->drew_stand_in());
  draw_moved(*plain, {});
  EXPECT_TRUE(baked->read_pixels() == plain->read_pixels());
}

TEST(BakedArt, APictureBakedFromAnOlderSvgIsNotUsed) {
  TempContent content("baked_stale");
  content.write_text("art/badge.svg", kBadgeSvg);
  bake(content.dir() / "art.bundle", "art/badge.svg", kBadgeSvg, {{80, 40}});
  // The SVG changes after the build: its baked picture would show the old art.
  std::string changed = kBadgeSvg;
  changed.replace(changed.find("#3050d0"), 7, "#20c040");
  content.write_text("art/badge.svg", changed);
  auto r = headless();
  ASSERT_TRUE(r);
  r->textures().set_baked_art(BakedArt::open(content.dir() / "art.bundle"));
  LogCapture log;
  r->begin_frame(Color::black());
  r->draw_image("art/badge.svg", {0, 0, 80, 40});
  EXPECT_EQ(r->textures().rasterised(), 1u);
  EXPECT_EQ(log.count("not baked, or changed since"), 1);
  Frame f;
  f.bytes = r->read_pixels(&f.width, &f.height);
  EXPECT_TRUE(near(f.at(64, 20), Rgba{32, 192, 64, 255}, 8)) << f.at(64, 20);
}

TEST(BakedArt, ADamagedSetIsReportedAndPicturesAreRasterisedInstead) {
  TempContent content("baked_damaged");
  content.write_text("art/badge.svg", kBadgeSvg);
  const fs::path good = content.dir() / "good.bundle";
  bake(good, "art/badge.svg", kBadgeSvg, {{80, 40}});
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t index_start = bytes.find("\n", bytes.find("\n") + 1) + 1;
  struct Case { const char* what; std::string bytes; const char* why; } cases[] = {
      {"not a bundle", "PNG\n", "bad header"},
      {"cut inside its index", bytes.substr(0, index_start + 20), "index runs past the end"},
      {"cut inside a picture", bytes.substr(0, bytes.size() - 20), "an asset runs past the end"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = content.dir() / "damaged.bundle";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    LogCapture log;
    BakedArt art = BakedArt::open(file);
    EXPECT_TRUE(art.empty());
    EXPECT_EQ(log.count(c.why), 1);
    auto r = headless();
    ASSERT_TRUE(r);
    r->textures().set_baked_art(std::move(art));
    r->begin_frame(Color::black());
    r->draw_image("art/badge.svg", {0, 0, 80, 40});
    EXPECT_EQ(r->textures().rasterised(), 1u);
  }
  // A set that is simply not there (not built yet) is no fault.
  LogCapture log;
  EXPECT_TRUE(BakedArt::open(content.dir() / "none").empty());
  EXPECT_EQ(log.count("baked art"), 0);
}

}  // namespace
