#include "engine/render/text.hpp"

#include "engine/core/log.hpp"

#include <SDL2/SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// UTF-8

namespace {

// Decodes one code point at `i`, advancing it; malformed bytes become U+FFFD one byte at a time.
char32_t decode_utf8(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = byte(i + k);
    if ((cc >> 6) != 0x2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool in(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// Characters around which a line may break as between CJK characters: kana, ideographs,
// fullwidth and halfwidth forms, CJK punctuation, and the symbols Japanese text mixes in.
bool breaks_like_cjk(char32_t c) {
  return (c >= 0x2010 && c <= 0x2BFF) ||   // punctuation, arrows, shapes, symbols (… ※ ★ ♪)
         (c >= 0x2E80 && c <= 0x9FFF) ||   // radicals, CJK punctuation, kana, ideographs
         (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||   // fullwidth and halfwidth forms
         (c >= 0x1F000 && c <= 0x1FAFF) || // emoji
         (c >= 0x20000 && c <= 0x3FFFF);   // ideograph extensions
}

// Leaders and dashes written twice ("……", "――") read as one mark and are never split.
bool inseparable(char32_t a, char32_t b) { return a == b && in(a, U"…‥—―"); }

}  // namespace

bool kinsoku_no_line_start(char32_t c) {
  static constexpr std::u32string_view set =
      U"、。，．・：；？！ー）」』】〕〉》］｝〙〗〟’”‼⁇⁈⁉゠–"
      U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ々ゝゞヽヾ"
      U"､｡･ｰ｣ｧｨｩｪｫｬｭｮｯ"   // halfwidth forms
      U",.:;?!)]}";          // ASCII forms
  return in(c, set);
}

bool kinsoku_no_line_end(char32_t c) {
  static constexpr std::u32string_view set = U"（「『【〔〈《［｛〘〖〝‘“｢([{";
  return in(c, set);
}

// ---------------------------------------------------------------------------------------------
// Rich text

namespace {

// Reads "N" of <size=N>: a whole number of canvas units in a sane range.
std::optional<int> parse_size(std::string_view v) {
  if (v.empty() || v.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 1000) return std::nullopt;
  return n;
}

std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::vector<TextSpan> parse_rich_text(std::string_view text, int size, Color color) {
  std::vector<TextSpan> spans;
  std::vector<Color> colors{color};
  std::vector<int> sizes{size};
  auto emit = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!spans.empty() && spans.back().size == sizes.back() && spans.back().color == colors.back())
      spans.back().text += piece;
    else
      spans.push_back({std::string(piece), sizes.back(), colors.back()});
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      emit(text.substr(i));
      break;
    }
    emit(text.substr(i, lt - i));
    size_t gt = text.find('>', lt + 1);
    // A tag never spans a "<" of its own: "<<size=4>" is a literal "<" then a tag.
    size_t next_lt = text.find('<', lt + 1);
    bool handled = false;
    if (gt != std::string_view::npos && (next_lt == std::string_view::npos || next_lt > gt)) {
      std::string_view tag = text.substr(lt + 1, gt - lt - 1);
      if (tag.starts_with("color=")) {
        if (auto c = Color::parse_hex(unquote(tag.substr(6)))) {
          colors.push_back(*c);
          handled = true;
        }
      } else if (tag.starts_with("size=")) {
        if (auto n = parse_size(unquote(tag.substr(5)))) {
          sizes.push_back(*n);
          handled = true;
        }
      } else if (tag == "/color" && colors.size() > 1) {
        colors.pop_back();
        handled = true;
      } else if (tag == "/size" && sizes.size() > 1) {
        sizes.pop_back();
        handled = true;
      }
    }
    if (handled) {
      i = gt + 1;
    } else {
      emit("<");
      i = lt + 1;
    }
  }
  return spans;
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

struct Glyph {
  char32_t cp = 0;
  int style = 0;     // index into the span list
  int index = 0;     // position in the text without tags
  float advance = 0;
};

enum class UnitKind { space, cjk, word };

struct Placed {
  int glyph;         // index into the glyph list
  float x;
};

struct LineBuild {
  std::vector<Placed> glyphs;
  float x = 0;             // pen position
  float content_end = 0;   // right edge of the last non-space glyph
  bool has_content = false;
  int style = 0;           // style of an empty line
  int first_char = 0, end_char = 0;
};

class Breaker {
 public:
  Breaker(const std::vector<Glyph>& glyphs, float max_width, bool wrap)
      : g_(glyphs), max_(max_width), wrap_(wrap && max_width > 0) {}

  // Lays out the glyphs [begin, end) of one paragraph (no "\n" inside).
  //
  // The text's spaces mark its phrases, and lines break only between phrases. A phrase that may
  // not begin a line (a lone particle, or one opening with closing punctuation or small kana)
  // stays with the phrase before it, one ending in an opening bracket with the one after. Only a
  // phrase longer than a whole line is broken between its characters, by the kinsoku rules. A
  // paragraph without spaces is a single phrase, so it is broken like that when it is too long.
  void paragraph(int begin, int end, int style, int first_char) {
    start_line(style, first_char);
    paragraph_start_ = true;
    // Units: a space, one CJK character, or a run of other characters (a Latin word, a number).
    units_.clear();
    for (int i = begin; i < end;) {
      char32_t c = g_[i].cp;
      if (is_space(c)) {
        units_.push_back({i, i + 1, UnitKind::space});
        ++i;
      } else if (breaks_like_cjk(c)) {
        units_.push_back({i, i + 1, UnitKind::cjk});
        ++i;
      } else {
        int j = i + 1;
        while (j < end && !is_space(g_[j].cp) && !breaks_like_cjk(g_[j].cp)) ++j;
        units_.push_back({i, j, UnitKind::word});
        i = j;
      }
    }
    // Items: a space unit, or a phrase (units [ub, ue), spaces inside only where joined).
    struct Item { size_t ub, ue; bool space; };
    std::vector<Item> items;
    for (size_t u = 0; u < units_.size();) {
      if (units_[u].kind == UnitKind::space) {
        items.push_back({u, u + 1, true});
        ++u;
        continue;
      }
      size_t v = u;
      while (v < units_.size() && units_[v].kind != UnitKind::space) ++v;
      // The phrase before, if only spaces stand between them.
      size_t k = items.size();
      while (k > 0 && items[k - 1].space) --k;
      bool joins = k > 0 && (kinsoku_no_line_end(g_[units_[items[k - 1].ue - 1].e - 1].cp) ||
                             kinsoku_no_line_start(g_[units_[u].b].cp) || lone_particle(u, v));
      if (joins) {
        items[k - 1].ue = v;
        items.resize(k);
      } else {
        items.push_back({u, v, false});
      }
      u = v;
    }
    for (const Item& it : items) {
      if (it.space)
        space(units_[it.ub].b);
      else
        phrase(it.ub, it.ue);
    }
    finish_line(end > begin ? g_[end - 1].index + 1 : first_char);
  }

  std::vector<LineBuild> lines;

 private:
  float width(int b, int e) const {
    float w = 0;
    for (int i = b; i < e; ++i) w += g_[i].advance;
    return w;
  }
  void start_line(int style, int first_char) {
    cur_ = LineBuild{};
    cur_.style = style;
    cur_.first_char = first_char;
    pending_.clear();
  }
  void put(int i, bool content) {
    cur_.glyphs.push_back({i, cur_.x});
    cur_.x += g_[i].advance;
    if (content) {
      cur_.content_end = cur_.x;
      cur_.has_content = true;
    }
  }
  void flush_pending() {
    for (int i : pending_) put(i, false);
    pending_.clear();
  }
  void finish_line(int end_char) {
    // Trailing spaces are dropped: they would shift centred and right-aligned lines.
    while (!cur_.glyphs.empty() && is_space(g_[cur_.glyphs.back().glyph].cp) && cur_.has_content)
      cur_.glyphs.pop_back();
    cur_.end_char = end_char;
    lines.push_back(std::move(cur_));
  }
  void wrap_line(int next_glyph) {
    int style = g_[next_glyph].style;
    finish_line(g_[next_glyph].index);
    start_line(style, g_[next_glyph].index);
    paragraph_start_ = false;
  }
  void space(int i) {
    if (cur_.has_content) {
      pending_.push_back(i);
    } else if (paragraph_start_) {
      put(i, false);  // indentation at the start of a paragraph is kept
    }                 // spaces at the start of a wrapped line are dropped
  }
  bool fits(float w) const { return !wrap_ || cur_.x + w <= max_ + 0.01f; }
  bool fits_a_line(float w) const { return !wrap_ || w <= max_ + 0.01f; }
  static bool is_space(char32_t c) { return c == U' ' || c == U'\u3000'; }

  // True when units [u, v) are one particle, perhaps followed by marks that cannot begin a line
  // ("が", "よ！"): such a phrase is never left alone at the start of a line.
  bool lone_particle(size_t u, size_t v) const {
    static constexpr std::u32string_view one = U"はがをにへでともやのかねよなわぞさ";
    static constexpr std::u32string_view two[] = {U"から", U"まで", U"より", U"って", U"けど",
                                                  U"ので", U"のに", U"だけ", U"しか"};
    std::u32string head;
    size_t w = u;
    for (; w < v && units_[w].kind == UnitKind::cjk && head.size() < 2; ++w) {
      char32_t c = g_[units_[w].b].cp;
      if (kinsoku_no_line_start(c)) break;
      head += c;
    }
    for (size_t x = w; x < v; ++x)
      if (units_[x].kind == UnitKind::space || !kinsoku_no_line_start(g_[units_[x].b].cp))
        return false;
    if (head.size() == 1) return in(head[0], one);
    return std::find(std::begin(two), std::end(two), head) != std::end(two);
  }

  // Places the phrase of units [ub, ue): whole on this line, else whole on the next, else broken.
  void phrase(size_t ub, size_t ue) {
    int b = units_[ub].b, e = units_[ue - 1].e;
    float pending_w = 0;
    for (int i : pending_) pending_w += g_[i].advance;
    float w = width(b, e);
    if (fits(pending_w + w) || fits_a_line(w)) {
      if (!fits(pending_w + w) && cur_.has_content) wrap_line(b);
      flush_pending();
      for (int i = b; i < e; ++i) put(i, true);
      return;
    }
    // Longer than a line: atoms are the units glued where kinsoku forbids a break between them,
    // and a particle at the phrase's end stays with the character before it.
    size_t u = ub;
    while (u < ue) {
      if (units_[u].kind == UnitKind::space) {
        space(units_[u].b);
        ++u;
        continue;
      }
      int ab = units_[u].b, ae = units_[u].e;
      ++u;
      while (u < ue) {
        if (units_[u].kind == UnitKind::space) {
          // A space is a break unless what follows it may not begin a line.
          size_t v = u + 1 < ue ? cannot_begin_line(u + 1, ue) : 0;
          if (!v) break;
          ae = units_[v - 1].e;
          u = v;
        } else if (size_t v = cannot_begin_line(u, ue)) {
          ae = units_[v - 1].e;
          u = v;
        } else if (kinsoku_no_line_end(g_[ae - 1].cp) ||
                   inseparable(g_[ae - 1].cp, g_[units_[u].b].cp)) {
          ae = units_[u].e;
          ++u;
        } else {
          break;
        }
      }
      atom(ab, ae);
    }
  }
  // When unit u may not begin a line (closing punctuation, small kana, or the start of a lone
  // particle running to the next space or ue), the end of what must stay with it; else 0.
  size_t cannot_begin_line(size_t u, size_t ue) const {
    if (units_[u].kind == UnitKind::space) return 0;
    if (kinsoku_no_line_start(g_[units_[u].b].cp)) return u + 1;
    size_t v = u;
    while (v < ue && units_[v].kind != UnitKind::space) ++v;
    return units_[u].kind == UnitKind::cjk && lone_particle(u, v) ? v : 0;
  }
  void atom(int b, int e) {
    float pending_w = 0;
    for (int i : pending_) pending_w += g_[i].advance;
    float w = width(b, e);
    if (fits(pending_w + w)) {
      flush_pending();
      for (int i = b; i < e; ++i) put(i, true);
      return;
    }
    if (cur_.has_content) {
      wrap_line(b);
    } else {
      flush_pending();
    }
    if (fits(w)) {
      for (int i = b; i < e; ++i) put(i, true);
      return;
    }
    // Longer than a whole line: split it wherever it runs out of room.
    for (int i = b; i < e; ++i) {
      if (cur_.has_content && !fits(g_[i].advance)) wrap_line(i);
      put(i, true);
    }
  }

  struct Unit { int b, e; UnitKind kind; };
  std::vector<Unit> units_;
  const std::vector<Glyph>& g_;
  float max_;
  bool wrap_;
  bool paragraph_start_ = true;
  LineBuild cur_;
  std::vector<int> pending_;
};

}  // namespace

TextLayout layout_text(std::string_view text, const TextStyle& style, Vec2 box,
                       TextMeasurer& measurer) {
  TextLayout out;
  std::vector<TextSpan> spans = style.rich ? parse_rich_text(text, style.size, style.color)
                                           : std::vector<TextSpan>{{std::string(text), style.size,
                                                                    style.color}};
  if (spans.empty()) return out;

  std::vector<Glyph> glyphs;
  int index = 0;
  for (int s = 0; s < int(spans.size()); ++s) {
    std::string_view t = spans[s].text;
    for (size_t i = 0; i < t.size();) {
      char32_t cp = decode_utf8(t, i);
      if (cp == U'\r') continue;
      if (cp == U'\t') cp = U' ';
      float adv = cp == U'\n' ? 0.f : measurer.advance(cp, spans[s].size);
      glyphs.push_back({cp, s, index++, adv});
    }
  }
  out.char_count = index;
  if (glyphs.empty()) return out;

  Breaker breaker(glyphs, box.x, style.wrap);
  int begin = 0;
  for (int i = 0; i <= int(glyphs.size()); ++i) {
    if (i < int(glyphs.size()) && glyphs[i].cp != U'\n') continue;
    // An empty paragraph takes its height from the style at its "\n".
    int para_style = begin < int(glyphs.size()) ? glyphs[begin].style : glyphs.back().style;
    int first_char = begin < int(glyphs.size()) ? glyphs[begin].index : index;
    breaker.paragraph(begin, i, para_style, first_char);
    begin = i + 1;
  }

  // Turn the lines into runs with metrics, then align.
  float y = 0, total = 0;
  std::vector<TextLine>& lines = out.lines;
  for (size_t li = 0; li < breaker.lines.size(); ++li) {
    const LineBuild& lb = breaker.lines[li];
    TextLine line;
    line.first_char = lb.first_char;
    line.end_char = lb.end_char;
    float ascent = 0, descent = 0, height = 0;
    auto take_metrics = [&](int size) {
      FontMetrics m = measurer.metrics(size);
      ascent = std::max(ascent, m.ascent);
      descent = std::max(descent, m.descent);
      height = std::max(height, m.line_height);
    };
    for (size_t k = 0; k < lb.glyphs.size();) {
      const Glyph& first = glyphs[lb.glyphs[k].glyph];
      TextRun run;
      run.size = spans[first.style].size;
      run.color = spans[first.style].color;
      run.first_char = first.index;
      run.pos.x = lb.glyphs[k].x;
      size_t j = k;
      for (; j < lb.glyphs.size() && glyphs[lb.glyphs[j].glyph].style == first.style; ++j) {
        const Glyph& g = glyphs[lb.glyphs[j].glyph];
        append_utf8(run.text, g.cp);
        run.char_right.push_back(lb.glyphs[j].x + g.advance - run.pos.x);
      }
      run.width = run.char_right.back();
      take_metrics(run.size);
      line.runs.push_back(std::move(run));
      k = j;
    }
    if (line.runs.empty()) take_metrics(spans[lb.style].size);
    line.width = lb.has_content ? lb.content_end : lb.x;
    line.height = height;
    float baseline = ascent + (height - ascent - descent) / 2;
    line.y = y;
    for (TextRun& run : line.runs) {
      FontMetrics m = measurer.metrics(run.size);
      run.baseline = y + baseline;
      run.pos.y = run.baseline - m.ascent;
      run.height = m.ascent + m.descent;
    }
    total = y + height;
    y += height * style.line_spacing;
    out.size.x = std::max(out.size.x, line.width);
    lines.push_back(std::move(line));
  }
  out.size.y = total;

  float fy = style.valign == VAlign::top ? 0.f : style.valign == VAlign::middle ? 0.5f : 1.f;
  float fx = style.align == HAlign::left ? 0.f : style.align == HAlign::center ? 0.5f : 1.f;
  float dy = (box.y - total) * fy;
  for (TextLine& line : lines) {
    float dx = (box.x - line.width) * fx;
    line.x = dx;
    line.y += dy;
    for (TextRun& run : line.runs) {
      run.pos.x += dx;
      run.pos.y += dy;
      run.baseline += dy;
    }
  }
  return out;
}

std::string TextLayout::plain_lines() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    for (const TextRun& run : lines[i].runs) out += run.text;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Fonts

fs::path default_font_path() {
  static constexpr const char* kFile = "MTLmr3m.ttf";
  std::error_code ec;
#ifdef MZ_FONT_DIR
  fs::path shipped = fs::path(MZ_FONT_DIR) / kFile;
  if (fs::is_regular_file(shipped, ec)) return shipped;
#endif
  fs::path system = fs::path("/usr/share/fonts/truetype/motoya-l-maruberi") / kFile;
  if (fs::is_regular_file(system, ec)) return system;
#ifdef MZ_FONT_DIR
  return shipped;
#else
  return system;
#endif
}

FontLibrary::FontLibrary(fs::path file) : file_(std::move(file)) {}

FontLibrary::~FontLibrary() {
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  if (ttf_ready_) TTF_Quit();
  release_bytes();
}

void FontLibrary::release_bytes() {
  if (mapped_ && data_) munmap(const_cast<unsigned char*>(data_), size_);
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
  copy_.shrink_to_fit();
}

bool FontLibrary::load() {
  tried_ = true;
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    log::error("render", "font {} not found ({}): text will not be drawn",
               file_.filename().string(), file_.string());
    return false;
  }
  // A font of several megabytes of which a screen uses a few hundred glyphs: mapping it reads in
  // only those, where a copy would read (and keep) the whole file before the first frame.
  if (st.st_size > 0) {
    void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (m != MAP_FAILED) {
      data_ = static_cast<const unsigned char*>(m);
      size_ = size_t(st.st_size);
      mapped_ = true;
    } else {
      copy_.resize(size_t(st.st_size));
      size_t got = 0;
      while (got < copy_.size()) {
        const ssize_t n = ::read(fd, copy_.data() + got, copy_.size() - got);
        if (n <= 0) break;
        got += size_t(n);
      }
      copy_.resize(got);
      data_ = reinterpret_cast<const unsigned char*>(copy_.data());
      size_ = copy_.size();
    }
  }
  ::close(fd);
  if (TTF_Init() != 0) {
    log::error("render", "font {}: SDL_ttf cannot start: {}", file_.filename().string(),
               TTF_GetError());
    release_bytes();
    return false;
  }
  ttf_ready_ = true;
  // Opening once proves the file is a font; a broken file is reported like a missing one.
  if (!font(32)) {
    release_bytes();
    return false;
  }
  return true;
}

bool FontLibrary::available() {
  if (!tried_) load();
  return size_ > 0;
}

TTF_Font* FontLibrary::font(int px) {
  if (!tried_ && !load()) return nullptr;
  if (size_ == 0 || px <= 0) return nullptr;
  if (auto it = fonts_.find(px); it != fonts_.end()) return it->second;
  SDL_RWops* rw = SDL_RWFromConstMem(data_, int(size_));
  TTF_Font* f = TTF_OpenFontRW(rw, 1, px);
  if (!f) {
    log::error("render", "font {} cannot be opened: {}", file_.filename().string(),
               TTF_GetError());
    if (fonts_.empty()) release_bytes();
    return nullptr;
  }
  // Layout adds up single-glyph advances; rendering without kerning lands glyphs on the same spots.
  TTF_SetFontKerning(f, 0);
  fonts_[px] = f;
  return f;
}

float FontMeasurer::advance(char32_t cp, int size) {
  uint64_t key = (uint64_t(uint32_t(size)) << 32) | uint32_t(cp);
  if (auto it = advances_.find(key); it != advances_.end()) return it->second;
  float adv = 0;
  if (TTF_Font* f = fonts_.font(size)) {
    int minx, maxx, miny, maxy, a = 0;
    if (TTF_GlyphMetrics32(f, uint32_t(cp), &minx, &maxx, &miny, &maxy, &a) == 0) adv = float(a);
  }
  advances_[key] = adv;
  return adv;
}

FontMetrics FontMeasurer::metrics(int size) {
  if (TTF_Font* f = fonts_.font(size))
    return {float(TTF_FontAscent(f)), float(-TTF_FontDescent(f)), float(TTF_FontLineSkip(f))};
  return {size * 0.9f, size * 0.1f, float(size)};
}

// ---------------------------------------------------------------------------------------------
// Cache

namespace {

std::string text_key(std::string_view text, const TextStyle& s, Vec2 box) {
  std::string key = fmt::format("{}|{:02x}{:02x}{:02x}{:02x}|{}|{}|{}|{}|{}|{}|{}|", s.size,
                                s.color.r8(), s.color.g8(), s.color.b8(), s.color.a8(),
                                int(s.align), int(s.valign), s.line_spacing, s.wrap, s.rich,
                                box.x, box.y);
  key += text;
  return key;
}

// Straight-alpha "over": lays a rendered run onto the text's surface. SDL's own blit would darken
// the edges of glyphs drawn onto transparent pixels.
void blend_over(SDL_Surface* dst, SDL_Surface* src, int dx, int dy) {
  for (int y = 0; y < src->h; ++y) {
    int ty = dy + y;
    if (ty < 0 || ty >= dst->h) continue;
    auto* s = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                y * src->pitch);
    auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch);
    for (int x = 0; x < src->w; ++x) {
      int tx = dx + x;
      if (tx < 0 || tx >= dst->w) continue;
      uint32_t sp = s[x];
      uint32_t sa = sp >> 24;
      if (sa == 0) continue;
      uint32_t dp = d[tx];
      uint32_t da = dp >> 24;
      if (sa == 255 || da == 0) {
        d[tx] = sp;
        continue;
      }
      // out_a = sa + da (1 - sa); out_c = (sc sa + dc da (1 - sa)) / out_a, in 0..255 fixed point.
      uint32_t dw = da * (255 - sa) / 255;
      uint32_t oa = sa + dw;
      auto mix = [&](int shift) {
        uint32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
        return ((sc * sa + dc * dw + oa / 2) / oa) << shift;
      };
      d[tx] = (oa << 24) | mix(16) | mix(8) | mix(0);
    }
  }
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, fs::path font_file, size_t max_texts, size_t max_runs)
    : renderer_(renderer),
      fonts_(std::move(font_file)),
      measurer_(fonts_),
      max_texts_(std::max<size_t>(1, max_texts)),
      max_runs_(std::max<size_t>(1, max_runs)) {}

TextCache::~TextCache() { clear(); }

void TextCache::clear() {
  for (auto& [k, e] : texts_)
    if (e.rendered.texture) SDL_DestroyTexture(e.rendered.texture);
  texts_.clear();
  for (auto& [k, r] : runs_) SDL_FreeSurface(r.surface);
  runs_.clear();
  text_bytes_ = run_bytes_ = 0;
}

TextCache::Entry& TextCache::entry(std::string_view text, const TextStyle& style, Vec2 box) {
  std::string key = text_key(text, style, box);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    evict_texts(true);
    it = texts_.emplace(std::move(key), Entry{}).first;
    it->second.layout = layout_text(text, style, box, measurer_);
    it->second.rendered.layout = &it->second.layout;
    ++stats_.layouts;
  }
  it->second.last_use = ++tick_;
  it->second.last_frame = frame_;
  return it->second;
}

const TextLayout& TextCache::layout(std::string_view text, const TextStyle& style, Vec2 box) {
  return entry(text, style, box).layout;
}

const RenderedText& TextCache::render(std::string_view text, const TextStyle& style, Vec2 box,
                                      float scale) {
  Entry& e = entry(text, style, box);
  if (e.rendered.scale != scale) compose(e, scale);
  return e.rendered;
}

void TextCache::evict_texts(bool making_room) {
  // Least recently used first; entries drawn this frame stay (their textures are in flight).
  while ((making_room && texts_.size() >= max_texts_) || text_bytes_ > text_budget_) {
    auto victim = texts_.end();
    for (auto it = texts_.begin(); it != texts_.end(); ++it)
      if (it->second.last_frame != frame_ &&
          (victim == texts_.end() || it->second.last_use < victim->second.last_use))
        victim = it;
    if (victim == texts_.end()) return;
    if (victim->second.rendered.texture) SDL_DestroyTexture(victim->second.rendered.texture);
    text_bytes_ -= size_t(victim->second.rendered.width) * size_t(victim->second.rendered.height) * 4;
    texts_.erase(victim);
  }
}

void TextCache::evict_runs() {
  while (!runs_.empty() && (runs_.size() > max_runs_ || run_bytes_ > run_budget_)) {
    auto victim = std::min_element(runs_.begin(), runs_.end(), [](const auto& a, const auto& b) {
      return a.second.last_use < b.second.last_use;
    });
    run_bytes_ -= size_t(victim->second.surface->pitch) * size_t(victim->second.surface->h);
    SDL_FreeSurface(victim->second.surface);
    runs_.erase(victim);
  }
}

SDL_Surface* TextCache::run_surface(const std::string& text, int px, Color color) {
  std::string key = fmt::format("{}|{:02x}{:02x}{:02x}{:02x}|", px, color.r8(), color.g8(),
                                color.b8(), color.a8()) + text;
  if (auto it = runs_.find(key); it != runs_.end()) {
    it->second.last_use = ++tick_;
    return it->second.surface;
  }
  TTF_Font* font = fonts_.font(px);
  if (!font) return nullptr;
  SDL_Color fg{color.r8(), color.g8(), color.b8(), color.a8()};
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), fg);
  ++stats_.runs;
  if (!s) return nullptr;
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return nullptr;
    s = c;
  }
  runs_[key] = Run{s, ++tick_};
  run_bytes_ += size_t(s->pitch) * size_t(s->h);
  return s;
}

void TextCache::compose(Entry& e, float scale) {
  RenderedText& r = e.rendered;
  if (r.texture) SDL_DestroyTexture(r.texture);
  text_bytes_ -= size_t(r.width) * size_t(r.height) * 4;
  r = RenderedText{&e.layout, nullptr, 0, 0, 0, 0, scale};
  if (!fonts_.available()) return;

  struct Piece { SDL_Surface* surface; int x, y; };
  std::vector<Piece> pieces;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const TextLine& line : e.layout.lines) {
    for (const TextRun& run : line.runs) {
      if (run.text.find_first_not_of(' ') == std::string::npos || run.color.a <= 0) continue;
      int px = std::max(1, int(std::lround(run.size * scale)));
      SDL_Surface* s = run_surface(run.text, px, run.color);
      TTF_Font* font = fonts_.font(px);
      if (!s || !font) continue;
      int x = int(std::lround(run.pos.x * scale));
      int y = int(std::lround(run.baseline * scale)) - TTF_FontAscent(font);
      if (pieces.empty()) {
        x0 = x, y0 = y, x1 = x + s->w, y1 = y + s->h;
      } else {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x + s->w), y1 = std::max(y1, y + s->h);
      }
      pieces.push_back({s, x, y});
    }
  }
  // Runs are trimmed only once the pieces are laid down: they are in use until then.
  struct Trim {
    TextCache* cache;
    ~Trim() { cache->evict_runs(); }
  } trim{this};
  if (pieces.empty() || x1 <= x0 || y1 <= y0) return;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, x1 - x0, y1 - y0, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) return;
  SDL_FillRect(canvas, nullptr, 0);
  SDL_LockSurface(canvas);
  for (const Piece& p : pieces) {
    SDL_LockSurface(p.surface);
    blend_over(canvas, p.surface, p.x - x0, p.y - y0);
    SDL_UnlockSurface(p.surface);
  }
  SDL_UnlockSurface(canvas);
  r.texture = SDL_CreateTextureFromSurface(renderer_, canvas);
  SDL_FreeSurface(canvas);
  if (!r.texture) return;
  SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
  r.width = x1 - x0;
  r.height = y1 - y0;
  r.origin_x = x0;
  r.origin_y = y0;
  ++stats_.textures;
  text_bytes_ += size_t(r.width) * size_t(r.height) * 4;
  evict_texts(false);  // never this one: it is drawn in this frame
}

}  // namespace engine
