/*
 * Loads an HTML page from the web, a string or a file, lays it out with litehtml and draws it into
 * a scrolling view. Page is litehtml's container: the library calls it back for fonts, pictures,
 * links and drawing. Loading sets pending flags, which update() turns into events. Changes mark
 * the page dirty or raise revision, and draw() lays out and rasterises again when these or the
 * scale ask for it; scrolling just picks other rows of the same raster. The generation number
 * marks one load, so that answers belonging to an earlier one are ignored.
 */
#include "engine/web/web_view.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/http.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/text.hpp"
#include "engine/web/link_gate.hpp"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace engine {

namespace {
constexpr const char* kCh = "web";
constexpr int kMaxPageRasterPixels = 16384;  // output rows of one page raster at most
constexpr float kWheelStep = 48;             // canvas units per wheel line

// The user-agent style sheet: how elements look before the page's own styles.
constexpr const char* kDefaultCss = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article, nav, main, aside,
figure, figcaption { display: block; }
head, script, style, title, meta, link, base, template, noscript { display: none; }
body { margin: 8px; font-size: 16px; line-height: 1.4; color: #000000; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1.12em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, fieldset, form, figure { margin: 1em 0; }
blockquote { margin-left: 40px; margin-right: 40px; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
small { font-size: .83em; }
big { font-size: 1.17em; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
center { text-align: center; }
a:link, a { color: #0645ad; text-decoration: underline; }
img { display: inline-block; }
br { display: block; }
hr { border: 1px inset #888888; margin: .5em auto; }
ul, ol, menu, dir { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
ul ul { list-style-type: circle; }
table { display: table; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
th { text-align: center; }
pre { white-space: pre; }
)";

// Built on first use and not deleted, so the parsed style sheet is shared by the views and
// outlives a page destroyed at exit.
litehtml::context& shared_context() {
  static litehtml::context* ctx = [] {
    auto* c = new litehtml::context();
    c->load_master_stylesheet(kDefaultCss);
    return c;
  }();
  return *ctx;
}

// Measuring for layout needs no renderer: the same font file, opened once for every view.
FontMeasurer& layout_measurer() {
  static FontLibrary* fonts = new FontLibrary(default_font_path());
  static FontMeasurer* m = new FontMeasurer(*fonts);
  return *m;
}

// One code point from UTF-8 at s[i] (advancing i); U+FFFD for a broken sequence.
char32_t next_codepoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte tells how many continuation bytes follow: 0xC3 >> 5 is 6, so one. A stray
  // continuation byte or an invalid lead gives -1.
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n < 0) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
  ++i;
  for (int k = 0; k < n; ++k, ++i) {
    // i stays on the offending byte, which the next call then reads as a start of its own. As i
    // has moved at least once by now, a caller's loop still comes to an end.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    // Six more bits per byte: C3 A9 starts with 3, then 3 << 6 | 0x29 gives 0xE9.
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return cp;
}

// Characters between which a line may break without a space (Japanese and Chinese text).
bool breaks_around(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0x20000 && c <= 0x2FFFF);
}

// True for a letter followed by letters, digits, '+', '-' or '.' up to the first colon. A slash
// before the colon fails the test, so "a/b:c" counts as a relative path.
bool has_scheme(std::string_view u) {
  const size_t colon = u.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(u[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return std::isalpha(static_cast<unsigned char>(u[0])) != 0;
}

bool is_web(std::string_view u) { return u.starts_with("http://") || u.starts_with("https://"); }

// An address of the page resolved against its base (an http(s) address or a folder).
struct Resolved {
  std::string url;             // for http(s)
  std::filesystem::path file;  // for a page from a folder
  bool ok = false;
};

// Leaves ok false for an empty reference, for a relative one without a base and for one that
// leaves the page's folder. A reference with a scheme of its own is passed through whatever the
// scheme is, so a caller that fetches must test is_web() itself.
Resolved resolve(std::string_view ref, const std::string& base) {
  Resolved r;
  std::string s(ref);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  if (s.empty()) return r;
  if (has_scheme(s)) {
    r.url = s;
    r.ok = true;
    return r;
  }
  if (is_web(base)) {
    const size_t scheme_end = base.find("://") + 3;
    const size_t path_start = base.find('/', scheme_end);
    const std::string origin = base.substr(0, path_start);
    if (s.starts_with("//")) {
      // scheme_end - 2 keeps the colon and drops the base's slashes: "https:" + "//host/x".
      r.url = base.substr(0, scheme_end - 2) + s;
    } else if (s.starts_with("/")) {
      r.url = origin + s;
    } else if (s.starts_with("#") || s.starts_with("?")) {
      r.url = base.substr(0, base.find_first_of(s[0] == '#' ? "#" : "?#")) + s;
    } else {
      std::string dir = path_start == std::string::npos ? origin + "/" : base.substr(0, base.find_first_of("?#"));
      // Keeps the base up to its last slash: for a base with the path "/a/b.html?x=1", "c.png"
      // becomes "/a/c.png" on the same host.
      dir = dir.substr(0, dir.rfind('/') + 1);
      if (dir.size() < origin.size() + 1) dir = origin + "/";
      r.url = dir + s;
    }
    r.ok = true;
    return r;
  }
  if (!base.empty()) {
    // A page from a folder: only files inside that folder.
    const std::filesystem::path rel = std::filesystem::path(s.substr(0, s.find_first_of("?#"))).lexically_normal();
    // lexically_normal() has folded the dots, so a climb out shows as a leading "..":
    // "img/../../x" becomes "../x" and is refused, while "img/../a.png" becomes "a.png".
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..") return r;
    r.file = std::filesystem::path(base) / rel;
    r.ok = true;
  }
  return r;
}

// Takes over s and frees it whether or not the conversion succeeds; the result belongs to the
// caller. A null from a failed load passes through, so loaders can be called inline.
SDL_Surface* to_argb(SDL_Surface* s) {
  if (!s) return nullptr;
  SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (out) SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
  return out;
}

bool looks_svg(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, std::min<size_t>(bytes.size(), 512));
  return head.find("<svg") != std::string_view::npos;
}
}  // namespace

// ---------------------------------------------------------------- the page
struct WebView::Page : public litehtml::document_container {
  WebView* view = nullptr;

  std::string url, base, title;
  std::shared_ptr<litehtml::document> doc;
  int layout_width = 0;
  bool dirty = true;         // needs layout
  uint64_t revision = 1;     // what the page draws; raised on every change
  float scroll = 0;
  bool is_loading = false;
  int generation = 0;        // a load; results of an older one are dropped
  std::unique_ptr<http::Client> client;

  // Events waiting for update().
  bool pending_started = false, pending_finished = false;
  bool pending_error = false;
  int error_code = 0;
  std::string error_message;
  std::vector<std::string> pending_links;

  struct Picture {
    std::string bytes;               // kept for SVGs, rasterised at the size they are drawn at
    SDL_Surface* surface = nullptr;  // natural size, ARGB
    SDL_Surface* sized = nullptr;    // an SVG at the last drawn size
    bool svg = false, failed = false, done = false;
  };
  std::map<std::string, Picture> pictures;  // by resolved address
  // Pictures requested over http and not yet answered; the page counts as finished once this is 0.
  // Files are read at once and are not counted.
  int pictures_waiting = 0;

  struct Font {
    int size = 16;
    bool bold = false, italic = false;
    unsigned decoration = 0;
    litehtml::font_metrics fm;
  };
  // A font handle is the index here plus one, so entries must not be removed or reordered while a
  // document uses them.
  std::vector<Font> fonts;

  // Drawing into the page raster.
  SDL_Surface* target = nullptr;
  // rasterise() sets this together with target and k; while target is null the drawing callbacks
  // leave without drawing.
  FontLibrary* draw_fonts = nullptr;
  float k = 1;  // output pixels per canvas unit
  std::vector<SDL_Rect> clips;
  // The raster of the page at one scale.
  SDL_Surface* raster = nullptr;
  uint64_t raster_revision = 0;
  float raster_scale = 0;

  ~Page() {
    client.reset();  // joins its workers before the pictures go
    for (auto& [k, p] : pictures) {
      if (p.surface) SDL_FreeSurface(p.surface);
      if (p.sized) SDL_FreeSurface(p.sized);
    }
    if (raster) SDL_FreeSurface(raster);
    // The document was given this object as its container, so it goes while the members are still
    // there to be called on.
    doc.reset();
  }

  http::Client& http() {
    if (!client) client = std::make_unique<http::Client>();
    return *client;
  }

  void drop_load() {
    // Answers still on their way compare their own copy of this number and give up when it
    // differs. pictures_waiting is left alone here; reset_document() or stop() clears it.
    ++generation;
    client.reset();
    is_loading = false;
    pending_started = pending_finished = pending_error = false;
  }

  void reset_document() {
    doc.reset();
    for (auto& [key, p] : pictures) {
      if (p.surface) SDL_FreeSurface(p.surface);
      if (p.sized) SDL_FreeSurface(p.sized);
    }
    pictures.clear();
    pictures_waiting = 0;
    scroll = 0;
    title.clear();
    dirty = true;
    // Raised so that the raster of the previous page no longer matches.
    ++revision;
  }

  void show(const std::string& html) {
    reset_document();
    // Parsing calls load_image(), so pictures_waiting may already be above 0 on return; the test
    // below finishes only a page that waits for none.
    doc = litehtml::document::createFromUTF8(html.c_str(), this, &shared_context());
    layout();
    if (pictures_waiting == 0 && is_loading) finish();
  }

  void finish() {
    is_loading = false;
    pending_finished = true;
  }

  void fail(int code, const std::string& message) {
    // Cleared before show(), which would otherwise finish the notice and report a loaded page
    // after the error.
    is_loading = false;
    pending_error = true;
    error_code = code;
    error_message = message;
    // A short notice in place of the page, so the window does not stay blank.
    show("<html><body style='background:#f4f1ea;color:#555;text-align:center;font-size:22px'>"
         "<p style='margin-top:80px'>ページを読み込めませんでした</p></body></html>");
  }

  // Held at 1 or more, so that litehtml has a width even while the view has no size.
  int width_now() const { return std::max(1, int(std::lround(view->view_rect().w))); }

  void layout() {
    if (!doc) return;
    layout_width = width_now();
    doc->render(layout_width);
    dirty = false;
    ++revision;
    // A new layout can be shorter, which would leave scroll past the end; height() is only current
    // after render().
    scroll = std::clamp(scroll, 0.f, max_scroll());
  }

  float height() const { return doc ? float(doc->height()) : 0.f; }
  // A page shorter than the view cannot scroll: height 200 in a view of 300 gives 0, not -100.
  float max_scroll() const { return std::max(0.f, height() - view->view_rect().h); }

  // ------------------------------------------------------------ fetching
  void fetch_picture(const std::string& key, const Resolved& where) {
    // The entry is made before the limit is tested, so a refused picture stays in the map as
    // failed and load_image() does not ask for it again. With max_images at 3 the fourth key is
    // the first one refused.
    Picture& p = pictures[key];
    if (int(pictures.size()) > view->limits.max_images) {
      p.failed = p.done = true;
      log::warn(kCh, "page {}: more than {} pictures; {} is not loaded", url, view->limits.max_images, key);
      return;
    }
    if (!where.file.empty()) {
      std::ifstream in(where.file, std::ios::binary);
      std::stringstream ss;
      if (in) ss << in.rdbuf();
      if (!in || ss.str().size() > view->limits.max_image_bytes) {
        log::warn(kCh, "page {}: the picture {} cannot be read", url, key);
        p.failed = p.done = true;
        return;
      }
      decode(p, ss.str(), key);
      return;
    }
    // resolve() lets other schemes through, data: among them; they end here as failed.
    if (!is_web(where.url)) {
      log::warn(kCh, "page {}: the picture {} is not an http(s) address; not loaded", url, where.url.substr(0, 80));
      p.failed = p.done = true;
      return;
    }
    ++pictures_waiting;
    http::Request req;
    req.url = where.url;
    req.limits.max_body_bytes = view->limits.max_image_bytes;
    req.limits.max_compressed_bytes = view->limits.max_image_bytes;
    req.retry.max_attempts = 2;
    req.user_agent = "minamozaka-webview";
    const int gen = generation;
    http().get(std::move(req), [this, gen, key](const http::Response& r) {
      if (gen != generation) return;
      Picture& pic = pictures[key];
      if (!r.ok) {
        log::warn(kCh, "page {}: the picture {} did not arrive: {}", url, key, r.error);
        pic.failed = pic.done = true;
      } else {
        decode(pic, r.body, key);
      }
      --pictures_waiting;
      // Its size may change the layout.
      dirty = true;
      ++revision;
      // The last answer, good or bad, finishes the page; a picture that fails does not fail the
      // page.
      if (pictures_waiting == 0 && is_loading) finish();
    });
  }

  void decode(Picture& p, const std::string& bytes, const std::string& key) {
    p.done = true;
    p.svg = looks_svg(bytes);
    // The stream reads bytes in place without copying; IMG_Load_RW closes it (the 1) before this
    // returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    p.surface = to_argb(rw ? IMG_Load_RW(rw, 1) : nullptr);
    if (!p.surface) {
      log::warn(kCh, "page {}: the picture {} cannot be decoded: {}", url, key, IMG_GetError());
      p.failed = true;
      return;
    }
    const int side = view->limits.max_image_side;
    // A picture past the limit on either side is dropped whole rather than scaled down, and later
    // lookups find no surface.
    if (p.surface->w > side || p.surface->h > side) {
      log::warn(kCh, "page {}: the picture {} is over {} pixels a side; not shown", url, key, side);
      SDL_FreeSurface(p.surface);
      p.surface = nullptr;
      p.failed = true;
      return;
    }
    if (p.svg) p.bytes = bytes;
  }

  // ------------------------------------------------------------ drawing helpers
  SDL_Rect out(const litehtml::position& pos) const {
    // Edges are rounded, not widths, so that touching boxes still touch: at k = 1.5 a box from 1
    // to 2 becomes 2 to 3, and its neighbour from 2 starts at 3.
    const int x0 = int(std::lround(pos.x * k)), y0 = int(std::lround(pos.y * k));
    const int x1 = int(std::lround((pos.x + pos.width) * k)), y1 = int(std::lround((pos.y + pos.height) * k));
    return {x0, y0, x1 - x0, y1 - y0};
  }

  void fill(const SDL_Rect& r, litehtml::web_color c) {
    if (!target || c.alpha == 0 || r.w <= 0 || r.h <= 0) return;
    if (c.alpha == 255) {
      SDL_FillRect(target, &r, SDL_MapRGBA(target->format, c.red, c.green, c.blue, 255));
      return;
    }
    // SDL_FillRect overwrites without blending, so a translucent colour goes through a one-pixel
    // surface stretched over the area with blending on.
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!one) return;
    SDL_FillRect(one, nullptr, SDL_MapRGBA(one->format, c.red, c.green, c.blue, c.alpha));
    SDL_SetSurfaceBlendMode(one, SDL_BLENDMODE_BLEND);
    SDL_Rect d = r;
    SDL_BlitScaled(one, nullptr, target, &d);
    SDL_FreeSurface(one);
  }

  // A filled rectangle with rounded corners (one radius, the largest asked for), row by row.
  void fill_rounded(const SDL_Rect& r, int radius, litehtml::web_color c) {
    radius = std::min({radius, r.w / 2, r.h / 2});
    if (radius <= 0) {
      fill(r, c);
      return;
    }
    for (int y = 0; y < r.h; ++y) {
      // dy counts rows outwards from the straight part, and inset is how far the circle lies in
      // from the edge there. With radius 4 and height 10, row 0 has dy 4 and inset 3, row 3 has dy
      // 1 and inset 1, and rows 4 and 5 have none.
      const int dy = y < radius ? radius - y : (y >= r.h - radius ? y - (r.h - radius - 1) : 0);
      const int inset = dy > 0 ? radius - int(std::sqrt(float(radius * radius - (dy - 0.5f) * (dy - 0.5f)))) : 0;
      fill({r.x + inset, r.y + y, r.w - 2 * inset, 1}, c);
    }
  }

  // ------------------------------------------------------------ litehtml's container
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    Font f;
    f.size = std::max(1, size);
    f.bold = weight >= 600;
    f.italic = italic == litehtml::fontStyleItalic;
    f.decoration = decoration;
    // Metrics are taken at the size in canvas units; the raster's scale enters only when drawing,
    // so the layout does not depend on it.
    const FontMetrics m = layout_measurer().metrics(f.size);
    f.fm.ascent = int(std::lround(m.ascent));
    f.fm.descent = int(std::lround(m.descent));
    f.fm.height = std::max(1, int(std::lround(m.line_height)));
    f.fm.x_height = int(std::lround(m.ascent * 0.5f));
    // Spaces are drawn only under a decoration, so that an underline runs on between words.
    f.fm.draw_spaces = decoration != 0;
    if (fm) *fm = f.fm;
    fonts.push_back(f);
    return fonts.size();  // 0 stays "no font"
  }
  void delete_font(litehtml::uint_ptr) override {}
  const Font* font_of(litehtml::uint_ptr h) const { return h >= 1 && h <= fonts.size() ? &fonts[h - 1] : nullptr; }

  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr h) override {
    const Font* f = font_of(h);
    if (!f || !text) return 0;
    float w = 0;
    const std::string_view s(text);
    // The loop has no step of its own because next_codepoint() advances i. The sum is rounded up
    // once at the end, not for each character.
    for (size_t i = 0; i < s.size();) w += layout_measurer().advance(next_codepoint(s, i), f->size);
    return int(std::ceil(w));
  }

  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr h, litehtml::web_color color,
                 const litehtml::position& pos) override {
    const Font* f = font_of(h);
    if (!f || !text || !*text || !target || !draw_fonts) return;
    // Glyphs are rendered at the output size rather than stretched: size 16 at k = 2 asks for a
    // 32-pixel font.
    const int px = std::max(1, int(std::lround(f->size * k)));
    TTF_Font* font = draw_fonts->font(px);
    if (!font) return;
    const std::string_view s(text);
    // Rendering is skipped for a run of spaces, but its underline or strike-through below is still
    // drawn.
    const bool blank = s.find_first_not_of(' ') == std::string_view::npos;
    if (!blank) {
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text, SDL_Color{color.red, color.green, color.blue, color.alpha});
      if (glyphs) {
        SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
        // The line box is taller than the font: the glyphs sit on its baseline.
        const int baseline = int(std::lround((pos.y + pos.height - f->fm.descent) * k));
        SDL_Rect d{int(std::lround(pos.x * k)), baseline - TTF_FontAscent(font), glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs, nullptr, target, &d);
        // Bold is imitated by drawing the glyphs a second time, a little to the right.
        if (f->bold) {
          SDL_Rect d2{d.x + std::max(1, int(k)), d.y, d.w, d.h};
          SDL_BlitSurface(glyphs, nullptr, target, &d2);
        }
        SDL_FreeSurface(glyphs);
      }
    }
    // A sixteenth of the font size, and at least 1 pixel: size 16 at k = 2 gives 2.
    const int thick = std::max(1, int(std::lround(f->size * k / 16)));
    const SDL_Rect box = out(pos);
    const int baseline = int(std::lround((pos.y + pos.height - f->fm.descent) * k));
    if (f->decoration & litehtml::font_decoration_underline) fill({box.x, baseline + thick, box.w, thick}, color);
    if (f->decoration & litehtml::font_decoration_linethrough)
      fill({box.x, baseline - int(f->fm.x_height * k / 2), box.w, thick}, color);
  }

  // There are 96 pixels and 72 points to the inch: 12 pt is 16 px.
  int pt_to_px(int pt) const override { return int(std::lround(pt * 96.0 / 72.0)); }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& m) override {
    SDL_Rect r = out(m.pos);
    // The mark takes half the smaller side of its box, at least 2 pixels, and the next line
    // centres it.
    const int side = std::max(2, std::min(r.w, r.h) / 2);
    r = {r.x + (r.w - side) / 2, r.y + (r.h - side) / 2, side, side};
    if (m.marker_type == litehtml::list_style_type_circle) {
      fill({r.x, r.y, r.w, 1}, m.color);
      fill({r.x, r.y + r.h - 1, r.w, 1}, m.color);
      fill({r.x, r.y, 1, r.h}, m.color);
      fill({r.x + r.w - 1, r.y, 1, r.h}, m.color);
    } else if (m.marker_type == litehtml::list_style_type_disc) {
      fill_rounded(r, side / 2, m.color);
    } else {
      fill(r, m.color);
    }
  }

  // Gives the key under which a picture is stored. Loading, measuring and drawing must come
  // through here with the same source and base, or they miss each other's entry; an empty key
  // means the reference did not resolve.
  std::string key_of(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, Resolved* where = nullptr) const {
    const std::string b = baseurl && *baseurl ? std::string(baseurl) : base;
    Resolved r = resolve(src ? src : "", b);
    if (where) *where = r;
    if (!r.ok) return {};
    return r.file.empty() ? r.url : r.file.string();
  }

  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
    Resolved where;
    const std::string key = key_of(src, baseurl, &where);
    if (key.empty() || pictures.count(key)) return;
    fetch_picture(key, where);
  }

  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
    // A size of 0 stands until the picture arrives; the request's answer then marks the page dirty
    // and the next layout asks again.
    sz.width = sz.height = 0;
    auto it = pictures.find(key_of(src, baseurl));
    if (it == pictures.end() || !it->second.surface) return;
    sz.width = it->second.surface->w;
    sz.height = it->second.surface->h;
  }

  // Only an SVG is drawn anew for the size asked; other pictures, unusable sizes and sides over
  // 4096 fall back to the natural surface, so p.surface must not be null. The result stays owned
  // by the picture.
  SDL_Surface* picture_at(Picture& p, int w, int h) {
    if (!p.svg || (w == p.surface->w && h == p.surface->h) || w <= 0 || h <= 0 || w > 4096 || h > 4096)
      return p.surface;
    // One size is kept. An SVG shown at two sizes on a page is rendered again at each change.
    if (p.sized && p.sized->w == w && p.sized->h == h) return p.sized;
    if (p.sized) SDL_FreeSurface(p.sized);
    SDL_RWops* rw = SDL_RWFromConstMem(p.bytes.data(), int(p.bytes.size()));
    p.sized = to_argb(rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr);
    // Unlike IMG_Load_RW above, IMG_LoadSizedSVG_RW leaves the stream open.
    if (rw) SDL_RWclose(rw);
    return p.sized ? p.sized : p.surface;
  }

  void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
    if (!target) return;
    const SDL_Rect clip = out(bg.clip_box);
    const auto& br = bg.border_radius;
    const int radius = std::max({br.top_left_x, br.top_right_x, br.bottom_left_x, br.bottom_right_x});
    if (bg.color.alpha) fill_rounded(clip, int(std::lround(radius * k)), bg.color);
    if (bg.image.empty()) return;
    auto it = pictures.find(key_of(bg.image.c_str(), bg.baseurl.c_str()));
    if (it == pictures.end() || !it->second.surface) return;
    const SDL_Rect dst = out(litehtml::position(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height));
    SDL_Surface* pic = picture_at(it->second, dst.w, dst.h);
    SDL_Rect old;
    SDL_GetClipRect(target, &old);
    SDL_Rect c;
    // Intersecting with the clip in force keeps the picture inside outer boxes too. This return
    // comes before the clip is changed, so there is nothing to restore.
    if (!SDL_IntersectRect(&old, &clip, &c)) return;
    SDL_SetClipRect(target, &c);
    SDL_Rect d = dst;
    if (pic->w == d.w && pic->h == d.h) SDL_BlitSurface(pic, nullptr, target, &d);
    else SDL_BlitScaled(pic, nullptr, target, &d);
    SDL_SetClipRect(target, &old);
  }

  void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& pos, bool) override {
    const SDL_Rect r = out(pos);
    auto w = [this](const litehtml::border& e) {
      // A visible border does not round away: width 1 at k = 0.4 would give 0 and becomes 1 pixel.
      return e.style > litehtml::border_style_hidden && e.width > 0 ? std::max(1, int(std::lround(e.width * k))) : 0;
    };
    if (int t = w(b.top)) fill({r.x, r.y, r.w, t}, b.top.color);
    if (int t = w(b.bottom)) fill({r.x, r.y + r.h - t, r.w, t}, b.bottom.color);
    if (int t = w(b.left)) fill({r.x, r.y, t, r.h}, b.left.color);
    if (int t = w(b.right)) fill({r.x + r.w - t, r.y, t, r.h}, b.right.color);
  }

  void set_caption(const litehtml::tchar_t* caption) override { title = caption ? caption : ""; }
  void set_base_url(const litehtml::tchar_t* b) override {
    // A page from a folder cannot move its base, since resolve() confines its files to that
    // folder.
    if (b && *b && is_web(base)) base = resolve(b, base).url;
  }
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}

  void on_anchor_click(const litehtml::tchar_t* href, const litehtml::element::ptr&) override {
    if (!href || !*href) return;
    std::string target_url = href;
    if (!has_scheme(target_url)) {
      if (!is_web(base)) {
        // A page from a folder links nowhere but outside addresses.
        log::warn(kCh, "page {}: the link {} has no address outside the page; ignored", url, target_url.substr(0, 80));
        return;
      }
      target_url = resolve(target_url, base).url;
    }
    // Only noted here; tap_at() follows the links once the document's own click handling has
    // returned, as following one may destroy that document.
    pending_links.push_back(target_url);
  }

  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    if (tt == litehtml::text_transform_uppercase)
      for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    else if (tt == litehtml::text_transform_lowercase)
      for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  void import_css(litehtml::tstring&, const litehtml::tstring& css_url, litehtml::tstring&) override {
    // Style sheets of their own file are not fetched: pages put their styles inline.
    log::info(kCh, "page {}: the style sheet {} is not loaded (inline styles only)", url, css_url.substr(0, 80));
  }

  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
    if (!target) return;
    SDL_Rect now;
    SDL_GetClipRect(target, &now);
    clips.push_back(now);
    const SDL_Rect want = out(pos);
    SDL_Rect c;
    // An empty rectangle, not null, since SDL takes null to mean no clipping.
    if (!SDL_IntersectRect(&now, &want, &c)) c = {0, 0, 0, 0};
    SDL_SetClipRect(target, &c);
  }
  void del_clip() override {
    if (!target || clips.empty()) return;
    SDL_SetClipRect(target, &clips.back());
    clips.pop_back();
  }

  void get_client_rect(litehtml::position& client) const override {
    const Rect r = view->view_rect();
    client = litehtml::position(0, int(std::lround(scroll)), std::max(1, int(std::lround(r.w))),
                                std::max(1, int(std::lround(r.h))));
  }

  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null lets litehtml build its own element for the tag.
    return nullptr;
  }

  void get_media_features(litehtml::media_features& media) const override {
    const Rect r = view->view_rect();
    media.type = litehtml::media_type_screen;
    media.width = std::max(1, int(std::lround(r.w)));
    media.height = std::max(1, int(std::lround(r.h)));
    media.device_width = int(kCanvasWidth);
    media.device_height = int(kCanvasHeight);
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }

  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "ja";
    culture = "ja-JP";
  }

  // Words for line breaking: runs between spaces, and single characters of Japanese text, kept
  // together where a line may not start or end (the game's kinsoku).
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                  const std::function<void(const litehtml::tchar_t*)>& on_space) override {
    const std::string_view s(text ? text : "");
    std::string word;
    char32_t prev = 0;
    auto flush = [&] {
      if (!word.empty()) on_word(word.c_str());
      word.clear();
    };
    for (size_t i = 0; i < s.size();) {
      const size_t start = i;
      const char32_t c = next_codepoint(s, i);
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        flush();
        const std::string sp(1, char(c));
        on_space(sp.c_str());
        prev = 0;
        continue;
      }
      const bool cjk_edge = breaks_around(c) || (prev && breaks_around(prev));
      // Ends a word at the edge of a Japanese or Chinese character unless the line rules forbid a
      // break there. "AB日本" gives "AB", "日" and "本": an edge on either side counts, so the first
      // flush comes at 日 and the next at 本.
      if (cjk_edge && !word.empty() && !kinsoku_no_line_start(c) && !kinsoku_no_line_end(prev)) flush();
      word.append(s.substr(start, i - start));
      prev = c;
    }
    flush();
  }

  // ------------------------------------------------------------ the raster
  void rasterise(Renderer& r, float scale) {
    // Scrolling changes neither value and so reuses the raster; anything that alters what the page
    // draws must raise revision.
    if (raster && raster_revision == revision && raster_scale == scale) return;
    if (raster) SDL_FreeSurface(raster);
    raster = nullptr;
    const Rect v = view->view_rect();
    const int w = std::max(1, int(std::lround(v.w * scale)));
    const int page_h = std::max(int(std::lround(v.h * scale)), int(std::lround(height() * scale)));
    // The cap bounds the memory used: 9000 units at scale 2 would need 18000 rows and get 16384.
    const int h = std::clamp(page_h, 1, kMaxPageRasterPixels);
    raster = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!raster) return;
    // As in a browser, the root's or else the body's background fills the whole view.
    litehtml::web_color under(255, 255, 255);
    if (doc && doc->root()) {
      for (const litehtml::element::ptr& el : {doc->root(), doc->root()->select_one("body")}) {
        const litehtml::background* bg = el ? el->get_background(true) : nullptr;
        if (bg && bg->m_color.alpha) {
          under = bg->m_color;
          break;
        }
      }
    }
    SDL_FillRect(raster, nullptr, SDL_MapRGBA(raster->format, under.red, under.green, under.blue, 255));
    target = raster;
    draw_fonts = &r.texts().fonts();
    k = scale;
    clips.clear();
    if (doc) {
      // Back to canvas units, rounded up so that the last partial row and column are drawn.
      litehtml::position clip(0, 0, int(std::ceil(w / scale)), int(std::ceil(h / scale)));
      doc->draw(0, 0, 0, &clip);
    }
    target = nullptr;
    raster_revision = revision;
    raster_scale = scale;
  }
};

// ---------------------------------------------------------------- WebView
WebView::WebView() : page_(std::make_unique<Page>()) { page_->view = this; }
// Defaulted here, where Page is a complete type, as destroying the unique_ptr needs it.
WebView::~WebView() = default;

void WebView::awake() {
  // The pointer reaches the view through a raycast target of its own.
  if (!obj().get_component<Graphic>()) obj().add_component<Graphic>();
}

void WebView::on_destroy() { stop(); }

Rect WebView::view_rect() const {
  const Object* o = reference ? reference : object();
  return o ? o->world_rect() : Rect{};
}

void WebView::load_url(const std::string& url) {
  Page& p = *page_;
  p.drop_load();
  p.reset_document();
  p.url = url;
  p.base = url;
  p.is_loading = true;
  p.pending_started = true;
  if (!is_web(url)) {
    log::warn(kCh, "web view: {} is not an http(s) address; nothing is loaded", url.substr(0, 80));
    p.fail(-1, "not an http(s) address");
    return;
  }
  http::Request req;
  req.url = url;
  req.limits.max_body_bytes = limits.max_page_bytes;
  req.limits.max_compressed_bytes = limits.max_page_bytes;
  req.retry.max_attempts = 2;
  req.user_agent = "minamozaka-webview";
  const int gen = p.generation;
  p.http().get(std::move(req), [this, gen](const http::Response& r) {
    Page& pg = *page_;
    if (gen != pg.generation) return;
    if (!r.ok) {
      log::warn(kCh, "web view: {} could not be loaded: {}", http::host_of(pg.url), r.error);
      // The HTTP status if there was an answer (404 stays 404), else -1.
      pg.fail(r.status > 0 ? int(r.status) : -1, r.error);
      return;
    }
    pg.show(r.body);
  });
}

void WebView::load_html(const std::string& html, const std::string& base) {
  Page& p = *page_;
  p.drop_load();
  p.url = base;
  p.base = base;
  // Set before show(), which finishes the page only while it is loading; with no picture to wait
  // for, that happens inside the call.
  p.is_loading = true;
  p.pending_started = true;
  p.show(html);
}

void WebView::load_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  if (in) ss << in.rdbuf();
  if (!in || ss.str().size() > limits.max_page_bytes) {
    Page& p = *page_;
    p.drop_load();
    p.url = file.string();
    p.is_loading = true;
    p.pending_started = true;
    log::warn(kCh, "web view: the page file {} cannot be read", file.string());
    p.fail(-1, "the page file cannot be read");
    return;
  }
  load_html(ss.str(), file.parent_path().string());
  // load_html() has put the folder in url as well; base keeps it for the pictures, and url becomes
  // the file.
  page_->url = file.string();
}

void WebView::stop() {
  Page& p = *page_;
  // Read first, because drop_load() clears it. What has been shown so far stays on view, and no
  // finished or error event follows.
  const bool was = p.is_loading;
  p.drop_load();
  if (was) {
    // Pictures still on their way count as failed.
    for (auto& [key, pic] : p.pictures)
      if (!pic.done) pic.failed = pic.done = true;
    p.pictures_waiting = 0;
  }
}

bool WebView::loading() const { return page_->is_loading; }
const std::string& WebView::url() const { return page_->url; }
std::string WebView::title() const { return page_->title; }
float WebView::page_height() const { return page_->height(); }
float WebView::scroll_y() const { return page_->scroll; }
float WebView::max_scroll() const { return page_->max_scroll(); }

void WebView::scroll_to(float y) {
  const float s = std::clamp(y, 0.f, max_scroll());
  if (s != page_->scroll) {
    // No new revision: draw() only takes other rows of the same raster.
    page_->scroll = s;
  }
}

void WebView::update() {
  Page& p = *page_;
  if (p.doc && (p.dirty || p.layout_width != p.width_now())) p.layout();
  // Raised here, so that a holder that registers right after load_*() still hears them.
  const int gen = p.generation;
  if (p.pending_started) {
    p.pending_started = false;
    on_page_started.invoke(p.url);
  }
  // A handler of the started event may have begun another load. The flags then belong to that one,
  // whose own started event must come first.
  if (gen != p.generation) return;
  if (p.pending_error) {
    p.pending_error = false;
    on_page_error.invoke(p.error_code, p.error_message);
  } else if (p.pending_finished) {
    p.pending_finished = false;
    on_page_finished.invoke(p.url);
  }
}

// Dragging down (delta.y > 0) lowers scroll, so the page follows the pointer.
void WebView::on_drag(Vec2, Vec2 delta) { scroll_to(page_->scroll - delta.y); }
void WebView::on_wheel(Vec2, float lines) { scroll_to(page_->scroll - lines * kWheelStep); }
void WebView::on_tap(Vec2 p) { tap_at(p); }

void WebView::tap_at(Vec2 canvas_point) {
  Page& p = *page_;
  if (!p.doc) return;
  if (p.dirty) p.layout();
  const Rect v = view_rect();
  if (!v.contains(canvas_point)) return;
  // Document coordinates include the scroll, the client ones passed beside them do not: a tap at y
  // 150 in a view at 100, scrolled by 300, is 350 and 50.
  const int x = int(canvas_point.x - v.x), y = int(canvas_point.y - v.y + p.scroll);
  litehtml::position::vector redraw;
  p.doc->on_lbutton_down(x, y, int(canvas_point.x - v.x), int(canvas_point.y - v.y), redraw);
  p.doc->on_lbutton_up(x, y, int(canvas_point.x - v.x), int(canvas_point.y - v.y), redraw);
  if (!redraw.empty()) ++p.revision;
  // Taken into a local list first, as a handler or load_url() may change the page during the loop;
  // clear() then empties a vector whose contents the move leaves unspecified.
  auto links = std::move(p.pending_links);
  p.pending_links.clear();
  for (const std::string& link : links) {
    on_link.invoke(link);
    if (open_links_externally) {
      links::open(link);
    } else if (is_web(link)) {
      load_url(link);
    } else {
      links::open(link);  // mailto: and the like leave the game through the gate, or not at all
    }
  }
}

void WebView::draw(Renderer& r, const Rect& dst, const DrawParams& params) {
  Page& p = *page_;
  if (p.doc && (p.dirty || p.layout_width != p.width_now())) p.layout();
  const Rect v = reference ? view_rect() : dst;
  const float scale = r.letterbox().scale > 0 ? r.letterbox().scale : 1;
  p.rasterise(r, scale);
  if (!p.raster) return;
  // Only the rows in view become a texture.
  const int top = std::clamp(int(std::lround(p.scroll * scale)), 0, p.raster->h - 1);
  const int rows = std::clamp(int(std::lround(v.h * scale)), 1, p.raster->h - top);
  // part borrows the raster's pixels, starting at row top, so it must be freed before the raster
  // is; the texture made from it has its own copy.
  SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(static_cast<uint8_t*>(p.raster->pixels) + size_t(top) * p.raster->pitch,
                                                         p.raster->w, rows, 32, p.raster->pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!part) return;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r.sdl(), part);
  SDL_FreeSurface(part);
  if (!tex) return;
  Texture t{tex, p.raster->w, rows};
  DrawParams dp = params;
  dp.tint = Color::white();
  // The height is worked back from the rows taken, so a short slice is not stretched to fill the
  // view.
  r.draw_texture(&t, Rect{v.x, v.y, v.w, rows / scale}, dp);
  SDL_DestroyTexture(tex);
}

uint64_t WebView::digest() const {
  // Scroll counts in quarter units: 10.25 gives 41, so a very small move may leave the number
  // unchanged.
  return page_->revision * 1000003ull ^ uint64_t(std::lround(page_->scroll * 4));
}

void WebView::bind(Binder<WebView>& b) {
  b.ref<&WebView::reference>("reference").member<&WebView::open_links_externally>("open_links_externally");
}

}  // namespace engine
