#pragma once
// Japanese text: rich-text tags, line layout with Japanese line-breaking rules, the font, and a
// cache of rendered texts.
//
// Rich text: <color=#rrggbb> (or #rrggbbaa) ... </color> and <size=N> ... </size>, nested. A tag
// that is unknown or malformed, or a closing tag with nothing open, is shown as literal text; a
// tag left open lasts to the end of the text.
//
// Layout works in canvas units with any TextMeasurer, so it is tested without a font. The game's
// texts put spaces between phrases, so lines break only at spaces (a space at a break is not
// drawn), and a phrase that may not begin a line (a lone particle "が", closing punctuation) stays
// with the one before it. Only a phrase longer than a whole line (or a text without spaces that
// is) is broken between its characters: between any two CJK characters, Latin words and numbers
// kept whole unless longer than a line; kinsoku keeps closing punctuation, small kana and the
// long-vowel mark off the start of a line and opening brackets off its end, a doubled leader "……"
// together, and a particle closing the phrase with the character before it. "\n" always breaks.
// Lines align left, centre or right and the block top, middle or bottom inside the box.
//
// TextCache turns (text, style, box) into a laid-out, rasterised texture, reused until the text or
// its style changes. Main thread only.
#include "engine/core/align.hpp"
#include "engine/core/math.hpp"

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct TextStyle {
  int size = 32;                  // font size in canvas units (pixels at scale 1)
  Color color = Color::black();   // colour of text outside <color> tags
  HAlign align = HAlign::left;
  VAlign valign = VAlign::top;
  float line_spacing = 1;         // multiple of the line height from one line to the next
  bool wrap = true;               // wrap at the box's width (otherwise only "\n" breaks)
  bool rich = true;               // read <color> and <size> tags
  bool operator==(const TextStyle&) const = default;
};

// A piece of text with one size and colour, as read from the tags.
struct TextSpan {
  std::string text;
  int size = 32;
  Color color;
  bool operator==(const TextSpan&) const = default;
};

std::vector<TextSpan> parse_rich_text(std::string_view text, int size, Color color);

struct FontMetrics {
  float ascent = 0;       // baseline to the top of the tallest glyph
  float descent = 0;      // baseline to the bottom, positive
  float line_height = 0;  // distance between baselines at line spacing 1
};

// Glyph widths and font metrics in canvas units.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual float advance(char32_t codepoint, int size) = 0;
  virtual FontMetrics metrics(int size) = 0;
};

// A run of characters of one style on one line. Positions are relative to the box's top-left.
struct TextRun {
  std::string text;                // UTF-8
  Vec2 pos;                        // top-left of the run's glyph box (baseline - ascent)
  float width = 0, height = 0;     // advance width; ascent + descent
  float baseline = 0;              // y of the baseline
  int size = 0;
  Color color;
  int first_char = 0;              // index of its first character in the text without tags
  std::vector<float> char_right;   // right edge of each character, relative to pos.x
};

struct TextLine {
  std::vector<TextRun> runs;
  float x = 0, y = 0;              // top-left, after alignment
  float width = 0, height = 0;     // width without trailing spaces; line height
  int first_char = 0, end_char = 0;  // characters [first, end) of the text without tags
};

struct TextLayout {
  std::vector<TextLine> lines;
  Vec2 size;                       // measured size: widest line x total height
  int char_count = 0;              // characters of the text without tags ("\n" included)

  // The text without tags, as laid out (wrap points become "\n"; spaces at wraps dropped).
  std::string plain_lines() const;
};

TextLayout layout_text(std::string_view text, const TextStyle& style, Vec2 box,
                       TextMeasurer& measurer);

// True for characters that may not begin a line (closing punctuation, small kana, "ー" ...).
bool kinsoku_no_line_start(char32_t c);
// True for characters that may not end a line (opening brackets).
bool kinsoku_no_line_end(char32_t c);

// The shipped Japanese font: the build's copy (tools/font) first, else the system's.
std::filesystem::path default_font_path();

// One font file opened at the pixel sizes asked for. A missing or unreadable file is reported once
// by name; every font() is then null and text draws nothing.
class FontLibrary {
 public:
  explicit FontLibrary(std::filesystem::path file = default_font_path());
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool available();
  TTF_Font* font(int px);
  const std::filesystem::path& file() const { return file_; }

 private:
  bool load();
  std::filesystem::path file_;
  bool tried_ = false;
  bool ttf_ready_ = false;
  void release_bytes();
  // The font file, kept for the fonts opened from memory: mapped read-only where the system
  // allows it (only the pages of the glyphs in use are read in), else read whole into copy_.
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
  std::string copy_;
  std::map<int, TTF_Font*> fonts_;
};

// Measures with the real font (unscaled: canvas units are pixels at size).
class FontMeasurer : public TextMeasurer {
 public:
  explicit FontMeasurer(FontLibrary& fonts) : fonts_(fonts) {}
  float advance(char32_t codepoint, int size) override;
  FontMetrics metrics(int size) override;

 private:
  FontLibrary& fonts_;
  std::unordered_map<uint64_t, float> advances_;
};

// A text rasterised at one output scale: one texture holding every line.
struct RenderedText {
  const TextLayout* layout = nullptr;
  SDL_Texture* texture = nullptr;  // null when nothing is visible (empty text, no font)
  int width = 0, height = 0;       // texture size in output pixels
  int origin_x = 0, origin_y = 0;  // texture's top-left relative to the box's, output pixels
  float scale = 0;                 // output pixels per canvas unit it was made for
};

class TextCache {
 public:
  struct Stats {
    uint64_t layouts = 0;       // layouts computed
    uint64_t runs = 0;          // glyph runs rasterised (TTF_RenderUTF8_Blended)
    uint64_t textures = 0;      // text textures composed
  };

  explicit TextCache(SDL_Renderer* renderer, std::filesystem::path font_file = default_font_path(),
                     size_t max_texts = 256, size_t max_runs = 1024);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The layout of `text` in a box of `box` canvas units (cached). Valid until the entry is evicted:
  // never during the frame in which it was last used.
  const TextLayout& layout(std::string_view text, const TextStyle& style, Vec2 box);
  // The layout and its texture at `scale` output pixels per canvas unit.
  const RenderedText& render(std::string_view text, const TextStyle& style, Vec2 box, float scale);

  // Starts a new frame: entries used from now on are kept until the frame after.
  void next_frame() { ++frame_; }
  void clear();

  const Stats& stats() const { return stats_; }
  size_t size() const { return texts_.size(); }
  // Bytes of pixels kept at most, besides the counts: text textures and glyph runs. The least
  // recently used go first, never a text drawn in this frame.
  static constexpr size_t kTextBudget = 3u << 20, kRunBudget = 1u << 20;
  void set_budgets(size_t text_bytes, size_t run_bytes) { text_budget_ = text_bytes, run_budget_ = run_bytes; }
  size_t text_bytes() const { return text_bytes_; }
  size_t run_bytes() const { return run_bytes_; }
  FontLibrary& fonts() { return fonts_; }

 private:
  struct Entry {
    TextLayout layout;
    RenderedText rendered;
    uint64_t last_use = 0, last_frame = 0;
  };
  struct Run {
    SDL_Surface* surface = nullptr;
    uint64_t last_use = 0;
  };
  Entry& entry(std::string_view text, const TextStyle& style, Vec2 box);
  SDL_Surface* run_surface(const std::string& text, int px, Color color);
  void compose(Entry& e, float scale);
  // `making_room`: a new entry comes, so the count must drop below its bound too.
  void evict_texts(bool making_room);
  void evict_runs();

  SDL_Renderer* renderer_;
  FontLibrary fonts_;
  FontMeasurer measurer_;
  size_t max_texts_, max_runs_;
  std::unordered_map<std::string, Entry> texts_;
  std::unordered_map<std::string, Run> runs_;
  uint64_t tick_ = 0, frame_ = 1;
  Stats stats_;
  size_t text_budget_ = kTextBudget, run_budget_ = kRunBudget;
  size_t text_bytes_ = 0, run_bytes_ = 0;
};

}  // namespace engine
