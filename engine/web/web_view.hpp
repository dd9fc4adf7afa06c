#pragma once
// An in-game web view: an HTML/CSS page laid out by litehtml and drawn into the canvas inside a
// rectangle of the scene (portrait, in canvas units: one CSS pixel is one canvas unit). Text is
// drawn with the game's font (Japanese lines break between characters, with the same kinsoku as
// the game's own texts), pictures (PNG, JPEG, SVG) are decoded by SDL2_image, and the page and its
// pictures are fetched through the engine's HTTP module with its limits (http and https only; a
// page loaded from a file takes its pictures from the file's folder, never from above it).
// No script runs: <script> elements are parsed and ignored.
//
// Input: a drag or the mouse wheel scrolls the page; a tap on a link goes through the link gate
// (engine/web/link_gate.hpp) to the system browser when `open_links_externally`, and is never
// followed inside the view otherwise unless it is http(s).
//
// Events, always raised from update() of a later frame, never from inside load_*():
//   on_page_started(url)    a load began
//   on_page_finished(url)   the page and all its pictures have arrived (a picture that fails
//                           counts as arrived)
//   on_page_error(code, message)   the page could not be fetched or read: code is the HTTP status,
//                           or -1 when no answer came; the view then shows a short notice
//   on_link(url)            a link was tapped (before it is opened)
//   on_close_request()      the page asked to be closed (never, as no script runs; kept for the
//                           holders that listen)
// Main thread only.
#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/drawable.hpp"
#include "engine/ui/widgets.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

struct WebLimits {
  size_t max_page_bytes = 1u << 20;   // the HTML of one page
  size_t max_image_bytes = 2u << 20;  // one picture, as fetched
  int max_images = 32;                // pictures of one page
  int max_image_side = 2048;          // pixels, either side
};

class WebView : public DragHandler, public Drawable {
 public:
  MZ_SCRIPT(WebView, engine::Component);
  WebView();
  ~WebView() override;

  // The rectangle the page fills (null: this object's own).
  Object* reference = nullptr;
  bool open_links_externally = true;
  WebLimits limits;

  Event<std::string> on_page_started;
  Event<std::string> on_page_finished;
  Event<int, std::string> on_page_error;
  Event<std::string> on_link;
  Event<> on_close_request;

  // Starts loading a page (http or https); the previous one is dropped.
  void load_url(const std::string& url);
  // Shows a page from text. `base` resolves its relative addresses: an http(s) address, or a
  // folder on disk for its pictures ("" for none).
  void load_html(const std::string& html, const std::string& base = {});
  // Shows a page from a file; its pictures come from the file's folder.
  void load_file(const std::filesystem::path& file);
  // Stops loading: nothing more is fetched and no further event is raised for this load.
  void stop();

  bool loading() const;
  const std::string& url() const;
  std::string title() const;
  // The page's laid-out height and the scroll position, in canvas units.
  float page_height() const;
  float scroll_y() const;
  float max_scroll() const;
  void scroll_to(float y);
  // The view's rectangle on the canvas.
  Rect view_rect() const;
  // Taps the page at a canvas point (what a pointer tap does).
  void tap_at(Vec2 canvas_point);

  void awake() override;
  void update() override;
  void on_destroy() override;
  void on_drag(Vec2 p, Vec2 delta) override;
  void on_tap(Vec2 p) override;
  void on_wheel(Vec2 p, float lines) override;
  void draw(Renderer& r, const Rect& dst, const DrawParams& params) override;
  uint64_t digest() const override;

  static void bind(Binder<WebView>& b);

  struct Page;  // the document, its container, pictures and fetches

 private:
  std::unique_ptr<Page> page_;
};

}  // namespace engine
