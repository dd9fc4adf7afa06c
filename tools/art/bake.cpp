// mz_art_bake: rasterises ahead, at build time, every SVG picture the scenes and prefabs draw, at
// the sizes they are drawn at on the reference canvas (1x) and on a canvas twice as large (2x),
// and packs the PNGs into the "art" bundle the game loads them from (engine/render/baked_art.hpp).
//
//   mz_art_bake CONTENT_DIR OUT_BUNDLE CACHE_DIR [--jobs N]
//
// The sizes come from the files themselves: every scene under scenes/ and every prefab under
// prefabs/ is read with the game's own loader (includes resolved, nothing woken) and laid out the
// way a frame draws it, so art added to any stage is baked without naming it here. Pictures are
// rasterised by the game's own rasteriser, so a baked picture has exactly the pixels the game
// would make at run time. Only what is not in CACHE_DIR yet is rasterised (in N threads), and the
// bundle is rewritten only when its bytes change. A file that does not load, or a picture that does
// not rasterise, is reported and skipped: the game then rasterises those pictures at run time. Only
// a bundle that cannot be written fails the build.
#include "engine/core/content.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/render/baked_art.hpp"
#include "engine/render/letterbox.hpp"
#include "engine/render/scene_draw.hpp"
#include "engine/render/textures.hpp"
#include "game/app/registration.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using engine::BakedArt;
using Size = BakedArt::Size;

namespace {

std::optional<std::string> read_file(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool write_file(const fs::path& f, const std::string& bytes) {
  const fs::path tmp = f.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, f, ec);
  return !ec;
}

struct Use {
  engine::Rect dst;
  engine::Letterbox lb;
  bool preserve_aspect;
  int width, height;
};

// The pictures of one scene or prefab file, laid out at each scale.
void collect(const std::string& scene_text, const std::string& file, std::map<std::string, std::vector<Use>>& uses,
             int& problems) {
  engine::SceneLoadContext ctx;
  ctx.file = file;
  std::vector<std::unique_ptr<engine::Object>> roots;
  if (!engine::read_object_tree_text(scene_text, ctx, roots)) {
    // A prefab read on its own may point at objects of the scene it is made in: that is no fault
    // of its layout.
    const bool only_outside_refs = !roots.empty() && std::all_of(ctx.errors.begin(), ctx.errors.end(), [](auto& e) {
      return e.find(": no object at \"/") != std::string::npos;
    });
    if (!only_outside_refs) {
      std::fprintf(stderr, "mz_art_bake: %s does not load; its pictures are rasterised at run time\n", file.c_str());
      for (auto& e : ctx.errors) std::fprintf(stderr, "  %s\n", e.c_str());
      ++problems;
    }
  }
  std::vector<engine::Object*> list;
  for (auto& r : roots) list.push_back(r.get());
  for (int k : {1, 2}) {
    const auto lb = engine::Letterbox::fit(int(engine::kCanvasWidth) * k, int(engine::kCanvasHeight) * k);
    engine::SceneDrawer::each_picture(list, lb, [&](const engine::PictureUse& p) {
      uses[std::string(p.src)].push_back({p.dst, lb, p.preserve_aspect, p.width, p.height});
    });
  }
  for (auto& r : roots) r->run_destroy();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mz_art_bake CONTENT_DIR OUT_BUNDLE CACHE_DIR [--jobs N]\n");
    return 2;
  }
  const fs::path content = fs::absolute(argv[1]), out_file = argv[2], cache = argv[3];
  int jobs = 4;
  for (int i = 4; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--jobs") jobs = std::max(1, std::atoi(argv[i + 1]));
  engine::log::set_console_quiet(true);  // load errors are reported below, once per file
  engine::set_content_folder(content);
  game::register_all_types();

  // ---- where every SVG is drawn
  std::map<std::string, std::vector<Use>> uses;
  int problems = 0;
  std::vector<fs::path> files;
  for (const char* dir : {"scenes", "prefabs"})
    if (fs::is_directory(content / dir))
      for (auto& e : fs::recursive_directory_iterator(content / dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::string rel = fs::relative(f, content).generic_string();
    if (rel.rfind("scenes/", 0) == 0) {
      auto text = read_file(f);
      if (text) collect(*text, rel, uses, problems);
    } else {
      // A prefab is laid out the way it is when it is made under the canvas.
      std::string name = fs::relative(f, content / "prefabs").replace_extension().generic_string();
      collect(nlohmann::json{{"objects", {{{"include", name}}}}}.dump(), rel, uses, problems);
    }
  }

  // ---- each SVG's bytes, own size and the sizes to bake
  fs::create_directories(cache);
  struct Picture {
    std::string source;
    uint64_t hash = 0;
    Size own{0, 0};
    std::set<Size> sizes;
  };
  std::map<std::string, Picture> pictures;
  for (auto& [svg, list] : uses) {
    auto bytes = read_file(engine::TextureCache::resolve(svg));
    if (!bytes || bytes->find("<svg") == std::string::npos) continue;  // reported by the art checks
    Picture p;
    p.source = std::move(*bytes);
    p.hash = BakedArt::svg_hash(p.source);
    const fs::path own_file = cache / (BakedArt::hex(p.hash) + ".own");
    if (auto t = read_file(own_file); t && std::sscanf(t->c_str(), "%d %d", &p.own.first, &p.own.second) == 2) {
    } else if (SDL_Surface* s = engine::TextureCache::rasterise(p.source, 0, 0)) {
      p.own = {s->w, s->h};
      SDL_FreeSurface(s);
      write_file(own_file, std::to_string(p.own.first) + " " + std::to_string(p.own.second) + "\n");
    } else {
      continue;
    }
    for (const Use& u : list) {
      int w = u.width, h = u.height;
      if (u.preserve_aspect) {
        const engine::Rect out = u.lb.to_output(engine::SceneDrawer::fit_keeping_aspect(u.dst, p.own.first, p.own.second));
        w = int(out.w), h = int(out.h);
      }
      if (w > 0 && h > 0 && w <= engine::TextureCache::kMaxSvgSize && h <= engine::TextureCache::kMaxSvgSize)
        p.sizes.insert({w, h});
    }
    if (!p.sizes.empty()) pictures.emplace(svg, std::move(p));
  }

  // ---- rasterise what the cache lacks
  auto cached = [&](const Picture& p, Size s) {
    return cache / (BakedArt::hex(p.hash) + "-" + std::to_string(s.first) + "x" + std::to_string(s.second) + ".n.png");
  };
  struct Work { const Picture* picture; Size size; fs::path file; std::string svg; };
  std::vector<Work> todo;
  std::set<fs::path> used;
  for (auto& [svg, p] : pictures)
    for (Size s : p.sizes) {
      fs::path f = cached(p, s);
      used.insert(f);
      used.insert(cache / (BakedArt::hex(p.hash) + ".own"));
      if (!fs::exists(f)) todo.push_back({&p, s, f, svg});
    }
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < std::min<int>(jobs, int(todo.size())); ++t)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < todo.size();) {
        const Work& w = todo[i];
        SDL_Surface* s = engine::TextureCache::rasterise(w.picture->source, w.size.first, w.size.second);
        auto png = s ? BakedArt::encode(s) : std::nullopt;
        if (s) SDL_FreeSurface(s);
        if (!png || !write_file(w.file, *png)) {
          // Left out: the game rasterises it when drawn (and the art checks name a broken SVG).
          std::fprintf(stderr, "mz_art_bake: %s at %dx%d cannot be baked; left out\n", w.svg.c_str(), w.size.first,
                       w.size.second);
          ++failed;
        }
      }
    });
  for (auto& t : threads) t.join();

  // ---- the bundle: the manifest, then the pictures
  nlohmann::json manifest{{"version", 1}, {"pictures", nlohmann::json::object()}};
  std::vector<std::pair<std::string, std::string>> assets;
  assets.emplace_back("manifest", "");
  for (auto& [svg, p] : pictures) {
    nlohmann::json sizes = nlohmann::json::array();
    for (Size s : p.sizes) {
      auto png = read_file(cached(p, s));
      if (!png) continue;  // could not be baked (reported above)
      sizes.push_back({s.first, s.second});
      assets.emplace_back(BakedArt::name(svg, s), std::move(*png));
    }
    if (!sizes.empty())
      manifest["pictures"][svg] = {{"hash", BakedArt::hex(p.hash)}, {"own", {p.own.first, p.own.second}}, {"sizes", sizes}};
  }
  assets.front().second = manifest.dump();
  const fs::path scratch = out_file.string() + ".new";
  if (!engine::Bundle::write(scratch, assets)) {
    std::fprintf(stderr, "mz_art_bake: cannot write %s\n", out_file.c_str());
    return 1;
  }
  auto before = read_file(out_file);
  auto after = read_file(scratch);
  std::error_code ec;
  if (before && after && *before == *after) fs::remove(scratch, ec);  // unchanged: keep its time
  else fs::rename(scratch, out_file, ec);
  // Pictures no scene uses any more leave the cache.
  for (auto& e : fs::directory_iterator(cache))
    if (e.is_regular_file() && !used.count(e.path())) fs::remove(e.path(), ec);
  size_t count = 0;
  for (auto& [svg, p] : pictures) count += p.sizes.size();
  std::printf("mz_art_bake: %zu pictures of %zu SVGs (%zu rasterised now)%s\n", count - size_t(failed.load()),
              pictures.size(), todo.size() - size_t(failed.load()), problems || failed ? ", some skipped" : "");
  return 0;
}
