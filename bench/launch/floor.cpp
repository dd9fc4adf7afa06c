// The floor for whole-program measurements: the least a plain SDL program does to show what the
// game shows, with the same renderer settings the game uses (software rendering, no GL-backed
// window surface).
//
//   launch_floor [--content DIR] [--font FILE] [--window WxH]
//       opens the window, draws the title's picture and one Japanese line, presents that one
//       frame and quits (the floor of "start -> first title frame" and of peak memory)
//   launch_floor --replay DRAWLOG --frames N [--content DIR] [--font FILE] [--window WxH]
//       replays the copies and fills of one game frame (written by the game with
//       MZ_BENCH_DRAWLOG) N times, presenting each, and prints the median milliseconds of a
//       frame: the floor of a redraw of the same picture
//
// The window's default size is the game's: the canvas's shape at 85% of the desktop's height.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr float kCanvasW = 640, kCanvasH = 1136;

SDL_Texture* svg_texture(SDL_Renderer* r, const std::string& file, int w, int h) {
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return nullptr;
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!s) return nullptr;
  if (s->w != w || s->h != h) {
    // The game's textures are made at the size they are drawn at, so their copies are never
    // stretched: the floor's are too.
    SDL_Surface* exact = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (exact) {
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      SDL_BlitScaled(s, nullptr, exact, nullptr);
      SDL_FreeSurface(s);
      s = exact;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// A texture of w x h covered with lines of Japanese text, like the game's text textures.
SDL_Texture* text_texture(SDL_Renderer* r, TTF_Font* font, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0);
  if (font) {
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, "夏の午後、ミナモ坂の家で扇風機をつけよう。", SDL_Color{60, 40, 30, 255});
    if (line) {
      SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
      for (int y = 0; y < h; y += line->h) {
        SDL_Rect d{0, y, line->w, line->h};
        SDL_BlitSurface(line, nullptr, s, &d);
      }
      SDL_FreeSurface(line);
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

SDL_Texture* white_texture(SDL_Renderer* r, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

struct Draw {
  bool fill = false;
  SDL_Texture* tex = nullptr;
  SDL_Rect src{}, dst{};
  Uint8 r = 255, g = 255, b = 255, a = 255;
  double rotation = 0;
  int flip = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string content = "content", font_file = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";
  std::string replay;
  int frames = 100, win_w = 0, win_h = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--content") content = next();
    else if (a == "--font") font_file = next();
    else if (a == "--replay") replay = next();
    else if (a == "--frames") frames = std::atoi(next().c_str());
    else if (a == "--window") std::sscanf(next().c_str(), "%dx%d", &win_w, &win_h);
    else {
      std::fprintf(stderr, "launch_floor: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  if (win_w <= 0 || win_h <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    win_h = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 ? int(usable.h * 0.85f) : 800;
    win_w = int(std::lround(win_h * kCanvasW / kCanvasH));
  }
  SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, win_w, win_h,
                                   SDL_WINDOW_RESIZABLE);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  if (!w || !r) return 1;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(r, &out_w, &out_h);
  const float scale = std::min(out_w / kCanvasW, out_h / kCanvasH);
  const int vw = int(std::lround(kCanvasW * scale)), vh = int(std::lround(kCanvasH * scale));
  const SDL_Rect view{(out_w - vw) / 2, (out_h - vh) / 2, vw, vh};
  TTF_Font* font = TTF_OpenFont(font_file.c_str(), int(std::lround(28 * scale)));

  if (replay.empty()) {
    SDL_Texture* bg = svg_texture(r, content + "/art/bg/title.svg", vw, vh);
    SDL_Texture* line = nullptr;
    int lw = 0, lh = 0;
    if (font) {
      SDL_Surface* s = TTF_RenderUTF8_Blended(font, "ミナモ坂 — はじめから", SDL_Color{60, 40, 30, 255});
      if (s) {
        line = SDL_CreateTextureFromSurface(r, s);
        lw = s->w, lh = s->h;
        SDL_FreeSurface(s);
      }
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (bg) SDL_RenderCopy(r, bg, nullptr, &view);
    SDL_Rect ld{view.x + (vw - lw) / 2, view.y + vh * 3 / 4, lw, lh};
    if (line) SDL_RenderCopy(r, line, nullptr, &ld);
    SDL_RenderPresent(r);
    // With the launch moment (MZ_BENCH_T0, nanoseconds of the system clock), print the
    // milliseconds to this first presented frame, as the game's frame trace does.
    if (const char* t0 = std::getenv("MZ_BENCH_T0")) {
      const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch()).count();
      std::printf("%.3f\n", double(now - std::strtoll(t0, nullptr, 10)) / 1e6);
    }
    SDL_Quit();
    return 0;
  }

  // Replay: one texture per source and size, made once, then the same draws every frame.
  std::ifstream in(replay);
  if (!in) {
    std::fprintf(stderr, "launch_floor: cannot read %s\n", replay.c_str());
    return 2;
  }
  std::map<std::tuple<std::string, int, int>, SDL_Texture*> textures;
  std::vector<Draw> draws;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream l(text);
    std::string kind;
    l >> kind;
    Draw d;
    int cr = 255, cg = 255, cb = 255, ca = 255;
    if (kind == "fill") {
      d.fill = true;
      l >> d.dst.x >> d.dst.y >> d.dst.w >> d.dst.h >> cr >> cg >> cb >> ca;
    } else if (kind == "copy") {
      std::string source;
      int tw = 0, th = 0;
      l >> source >> tw >> th >> d.src.x >> d.src.y >> d.src.w >> d.src.h >> d.dst.x >> d.dst.y >> d.dst.w >>
          d.dst.h >> cr >> cg >> cb >> ca >> d.rotation >> d.flip;
      auto key = std::make_tuple(source, tw, th);
      auto it = textures.find(key);
      if (it == textures.end()) {
        SDL_Texture* t = nullptr;
        if (source == "text") t = text_texture(r, font, tw, th);
        else if (source.size() > 4 && source.substr(source.size() - 4) == ".svg")
          t = svg_texture(r, content + "/" + source, tw, th);
        else if (source != "-") t = IMG_LoadTexture(r, (content + "/" + source).c_str());
        if (!t) t = white_texture(r, tw, th);
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        it = textures.emplace(key, t).first;
      }
      d.tex = it->second;
    } else {
      continue;
    }
    d.r = Uint8(cr), d.g = Uint8(cg), d.b = Uint8(cb), d.a = Uint8(ca);
    draws.push_back(d);
  }
  std::vector<double> times;
  const double freq = double(SDL_GetPerformanceFrequency());
  for (int f = 0; f < frames + 10; ++f) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    const Uint64 t0 = SDL_GetPerformanceCounter();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Draw& d : draws) {
      if (d.fill) {
        SDL_SetRenderDrawColor(r, d.r, d.g, d.b, d.a);
        SDL_SetRenderDrawBlendMode(r, d.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderFillRect(r, &d.dst);
      } else if (d.tex) {
        SDL_SetTextureColorMod(d.tex, d.r, d.g, d.b);
        SDL_SetTextureAlphaMod(d.tex, d.a);
        if (d.rotation == 0 && d.flip == 0) SDL_RenderCopy(r, d.tex, &d.src, &d.dst);
        else SDL_RenderCopyEx(r, d.tex, &d.src, &d.dst, d.rotation, nullptr, SDL_RendererFlip(d.flip));
      }
    }
    SDL_RenderPresent(r);
    if (f >= 10) times.push_back((SDL_GetPerformanceCounter() - t0) * 1000 / freq);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f\n", times.empty() ? 0 : times[times.size() / 2]);
  SDL_Quit();
  return 0;
}
