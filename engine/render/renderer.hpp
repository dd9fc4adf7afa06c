#pragma once
// The renderer: draws the 640 x 1136 canvas either into a window (portrait, resizable, the canvas
// scaled to fit with letterbox bars) or headless into an offscreen software surface that needs no
// display. The scene tree is walked by the caller, which issues the draws of one frame between
// begin_frame() and present(); the renderer only maps canvas coordinates to output pixels, clips,
// and owns the image and text caches. Both modes use SDL's software renderer, so a headless frame
// is the same pixels on every machine and screenshot() writes byte-identical PNGs for identical
// frames. Main thread only.
#include "engine/core/math.hpp"
#include "engine/render/letterbox.hpp"
#include "engine/render/text.hpp"
#include "engine/render/textures.hpp"

#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct RendererOptions {
  bool headless = false;
  // Window size in screen points, or the headless surface in pixels. 0 picks a default: for a
  // window, the canvas's shape at 85% of the desktop's height; headless, the canvas's own size.
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  std::string title = "ミナモ坂";
  std::filesystem::path font_file = default_font_path();
};

// How a picture is laid onto its rectangle.
struct DrawParams {
  Color tint = Color::white();  // multiplies the picture's colour and alpha
  float alpha = 1;              // further multiplies alpha (canvas-group alpha down the tree)
  float rotation = 0;           // degrees, clockwise on screen
  Vec2 pivot{0.5f, 0.5f};       // centre of rotation, as a fraction of the rectangle
  bool flip_x = false, flip_y = false;
};

class Renderer {
 public:
  // Opens the window or the offscreen surface; null (with a log line saying why) on failure.
  static std::unique_ptr<Renderer> create(const RendererOptions& options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool headless() const { return window_ == nullptr; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdl() const { return renderer_; }

  // The current mapping of the canvas onto the output (refreshed by begin_frame()).
  const Letterbox& letterbox() const { return letterbox_; }
  // A pointer position in window coordinates (mouse events) -> canvas point. Points on the bars
  // land outside the canvas (see Letterbox::in_canvas).
  Vec2 window_to_canvas(Vec2 window_point) const;
  // A touch position (0..1 across the window, as SDL touch events give it) -> canvas point.
  Vec2 touch_to_canvas(Vec2 normalized) const;

  void set_fullscreen(bool on);
  bool fullscreen() const;
  void toggle_fullscreen() { set_fullscreen(!fullscreen()); }

  // Clears the output: bars black, the canvas `background`. Resets the clip stack and starts a new
  // frame of the caches. With `area` (output pixels) only that part is cleared and every draw of
  // the frame is clipped to it: the rest of the output keeps the previous frame.
  void begin_frame(Color background = Color::black(), const Rect* area = nullptr);
  // The same with several areas that do not overlap (none: the whole output): each draw goes to
  // the areas it reaches, so a few small changes far apart cost one walk of the scene, not one each.
  void begin_frame(Color background, const std::vector<Rect>& areas);

  // Draws a texture into a canvas rectangle. A null texture draws nothing.
  void draw_texture(const Texture* texture, const Rect& dst, const DrawParams& params = {});
  // Draws an image of the content folder; an SVG is rasterised at the size it lands on screen.
  void draw_image(std::string_view path, const Rect& dst, const DrawParams& params = {});
  // Fills a canvas rectangle with a colour (alpha-blended): panels, and the full-screen cover
  // that fades draw over everything.
  void fill_rect(const Rect& dst, Color color, const DrawParams& params = {});
  // Draws a text laid out in `box`. `visible_chars` >= 0 shows only the first characters of the
  // text without tags (a typewriter), using the same layout and texture as the full text.
  void draw_text(std::string_view text, const TextStyle& style, const Rect& box,
                 const DrawParams& params = {}, int visible_chars = -1);

  // Clipping to canvas rectangles (scroll views). A pushed clip is intersected with the current
  // one; pop restores it. The canvas itself is always the outermost clip, so nothing draws on the
  // bars.
  void push_clip(const Rect& canvas_rect);
  void pop_clip();
  size_t clip_depth() const { return clips_.size(); }

  void present();
  // Presents only these output rectangles when the window's renderer is the software one (its
  // back buffer is the window surface and keeps the rest); otherwise the whole frame.
  void present(const std::vector<Rect>& areas);

  // Writes the frame drawn so far as a PNG. In a window call it before present() (a window's back
  // buffer is undefined after it); headless, the frame stays until the next begin_frame().
  // Returns false (logged with the path) when the file cannot be written.
  bool screenshot(const std::filesystem::path& file);
  // Encodes RGBA rows (`bgra`: B, G, R, A bytes, as read_pixels_bgra() gives them) as a PNG into
  // `out` and closes it; false with `error` on failure. Any thread.
  static bool write_png(FILE* out, const uint8_t* pixels, int width, int height, std::string& error,
                        bool bgra = false);
  // The frame drawn so far as RGBA bytes, row by row (tests read pixels with it).
  std::vector<uint8_t> read_pixels(int* width = nullptr, int* height = nullptr);
  // The same as B, G, R, A bytes: for an offscreen frame a plain copy of its rows, no conversion.
  std::vector<uint8_t> read_pixels_bgra(int* width = nullptr, int* height = nullptr);

  // Benchmarks: every copy and fill of the frames drawn while set is written to `log`, one line
  // each, so that a plain SDL program can replay the same draws (bench/launch/floor.cpp).
  void set_draw_log(FILE* log) { draw_log_ = log; }

  // Whether the frame drawn last showed a picture from a stand-in (see TextureCache::get): the
  // exact raster is made once the size has held for a frame, so such a frame wants one more.
  bool drew_stand_in() const { return drew_stand_in_; }
  // The output areas that show a stand-in whose own raster has come since (worker rasters are
  // uploaded here): drawn again, they show the exact picture. Each area is handed out once.
  std::vector<Rect> take_arrived_areas();

  // What the frame drawn last spent where (whole-program measurements read it): milliseconds in
  // fetching pictures (decodes and rasterisations on this thread included) and in laying out and
  // rasterising texts, and how many copies were stretched (a picture not at its drawn size).
  struct FrameCost {
    double picture_ms = 0, text_ms = 0;
    int stretched = 0;
  };
  const FrameCost& frame_cost() const { return cost_; }

  TextureCache& textures() { return *textures_; }
  TextCache& texts() { return *texts_; }

 private:
  // The frame drawn so far in `format` (four bytes a pixel); empty when it cannot be read.
  std::vector<uint8_t> read_frame(uint32_t format, int* width, int* height);
  Renderer() = default;
  void refresh_letterbox();
  void apply_clip();
  // Keeps stood_in_ up to date after an SVG was fetched for a draw.
  void note_stand_in(std::string_view path, int w, int h, const Rect& dst, const DrawParams& params);
  bool clip_empty() const;
  void copy(SDL_Texture* tex, const SDL_Rect* src, const Rect& out, Vec2 pivot_out,
            const DrawParams& params, Color tint, const Texture* picture = nullptr);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;   // headless target
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* white_ = nullptr;     // 1x1 white for rotated fills
  bool video_started_ = false;
  bool image_started_ = false;
  Letterbox letterbox_;
  std::vector<Rect> clips_;          // canvas rectangles, already intersected
  Rect frame_area_;                  // output pixels this frame draws into (all its areas)
  std::vector<Rect> frame_areas_;    // a partial frame's areas, when more than one
  Rect clip_out_;                    // the current clip in output pixels
  // Calls `draw` with the clip set to each area of the frame that `touches` (output pixels) reaches.
  template <typename Draw>
  void each_area(const Rect& touches, Draw&& draw);
  // Output areas drawn from stand-ins, by the key of the picture at the size that was wanted.
  std::unordered_map<std::string, std::vector<Rect>> stood_in_;
  bool drew_stand_in_ = false;
  FrameCost cost_;
  FILE* draw_log_ = nullptr;
  std::string log_source_;
  bool logging_image_ = false;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<TextCache> texts_;
};

}  // namespace engine
