// Japanese line breaking, rich-text tags and text placement, measured with a fake font so that
// every width is known; one check runs the real font.
#include "engine/render/text.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

using namespace engine;

namespace {

// Every character from U+2000 up (kana, kanji, CJK punctuation) is `size` wide, everything else
// half of it; ascent 0.8, descent 0.2, line height 1 of the size.
class FakeMeasurer : public TextMeasurer {
 public:
  // The U+2000 limit also takes in the halfwidth katakana, which sit above U+FF00, so ｱ counts as
  // 10 wide at size 10 like a full kana. That is why ｱｲｳｴ fills a width of 40 by itself and the
  // mark after it forces a break. Dividing by 2.f keeps the half of an odd size.
  float advance(char32_t c, int size) override { return c >= 0x2000 ? float(size) : size / 2.f; }
  // Ascent and descent add up to the line height, so no gap hides in the vertical positions: one
  // line of size 10 takes exactly 10.
  FontMetrics metrics(int size) override { return {size * 0.8f, size * 0.2f, float(size)}; }
};

// The colour is set explicitly because describe() compares against it and the expected strings
// spell it out as #000000ff.
TextStyle small_style() {
  TextStyle s;
  s.size = 10;
  s.color = Color::black();
  return s;
}

// Lines joined by "\n"; a run in another style than the default is written [text|size|#rrggbbaa].
std::string describe(const TextLayout& layout, const TextStyle& base) {
  // The text is rebuilt from the runs alone, so spaces dropped at a wrap vanish from the result,
  // while positions are not compared. Neighbouring runs in the base style merge unseen, but a
  // styled run split in two would show up as two brackets.
  std::string out;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    // The separator goes before every line except the first, so an empty last line still leaves
    // its mark: a layout of "あ" and an empty line reads "あ\n".
    if (i) out += '\n';
    for (const TextRun& run : layout.lines[i].runs) {
      // Size and colour must both match. A run that differs in only one is written with both, as
      // in [x|20|#000000ff], where just the size changed.
      if (run.size == base.size && run.color == base.color)
        out += run.text;
      else
        out += "[" + run.text + "|" + std::to_string(run.size) + "|" + run.color.to_hex() + "]";
    }
  }
  return out;
}

// One row of the table. The name also becomes part of the test's name, so two rows must still
// differ once their punctuation and spaces have turned into underscores.
struct LayoutCase {
  const char* name;
  const char* text;
  float width;  // 0: no wrapping
  const char* expected;
};

// Size 10: a kana is 10 wide, a Latin letter 5.
const LayoutCase kLayoutCases[] = {
    {"cjk breaks between any characters", "あいうえおかきくけこ", 40, "あいうえ\nおかきく\nけこ"},
    {"period never starts a line", "あいうえ。", 40, "あいう\nえ。"},
    {"small kana never starts a line", "あいうきょ", 40, "あいう\nきょ"},
    {"long vowel mark never starts a line", "あいうケーキ", 40, "あいう\nケーキ"},
    {"opening bracket never ends a line", "あいう「え", 40, "あいう\n「え"},
    {"bracket and punctuation chains move together", "あいう「えお」。", 40,
     "あいう\n「え\nお」。"},
    {"a doubled leader is never split", "あいう……", 40, "あいう\n……"},
    {"halfwidth period never starts a line", "ｱｲｳｴ｡", 40, "ｱｲｳ\nｴ｡"},
    {"ascii exclamation never starts a line", "あいうえ!", 40, "あいう\nえ!"},
    {"latin word is kept whole", "あいHello", 40, "あい\nHello"},
    {"number is kept whole", "価格12345円", 40, "価格\n12345円"},
    {"latin words wrap at spaces, the space is dropped", "one two three", 40, "one two\nthree"},
    {"spaces at a wrap are dropped", "ab cd ef", 25, "ab cd\nef"},
    {"word longer than a line is split", "abcdefghij", 20, "abcd\nefgh\nij"},
    {"indentation of a paragraph is kept", "  あ", 100, "  あ"},
    {"explicit newline", "あい\nうえ", 100, "あい\nうえ"},
    {"explicit newline and wrapping", "あいうえお\nか", 40, "あいうえ\nお\nか"},
    {"trailing newline gives an empty last line", "あ\n", 100, "あ\n"},
    {"no width means no wrapping", "あいうえおかきくけこ", 0, "あいうえおかきくけこ"},
    // Texts with spaces break only at them; phrases are whole unless longer than a line.
    {"a phrase moves whole to the next line", "あっ、扇風機が あるよ！ つけてみよう。", 120,
     "あっ、扇風機が あるよ！\nつけてみよう。"},
    {"a kanji compound stays whole", "えんがわの そばに 小さい扇風機", 100,
     "えんがわの そばに\n小さい扇風機"},
    {"a katakana word stays whole", "……あれ？ この扇風機、コードが ついてない。", 150,
     "……あれ？\nこの扇風機、コードが\nついてない。"},
    {"a two-kana word stays whole", "はこの かぎ", 50, "はこの\nかぎ"},
    {"a word with kanji and kana stays whole", "あっ 紙ひこうき", 60, "あっ\n紙ひこうき"},
    {"a prefix stays with its word", "ふたりとも〜、お昼ごはんに するわよ！", 140,
     "ふたりとも〜、お昼ごはんに\nするわよ！"},
    {"a verb stays with its ending", "扇風機の コードを 手に入れた。", 120,
     "扇風機の コードを\n手に入れた。"},
    {"a lone particle stays with the phrase before", "おばあちゃん が いる", 80,
     "おばあちゃん が\nいる"},
    {"closing punctuation after a space stays on the line", "あいうえ ！ かき", 70,
     "あいうえ ！\nかき"},
    {"a phrase longer than a line breaks between characters", "あいうえおかき くけ", 40,
     "あいうえ\nおかき\nくけ"},
    {"a long phrase keeps kinsoku", "あいうえ。かき", 40, "あいう\nえ。かき"},
    {"a long phrase keeps its closing particle with a character", "おばあちゃんが", 60,
     "おばあちゃ\nんが"},
    {"a long phrase keeps a particle after a space", "おばあちゃん が いる", 60,
     "おばあちゃ\nん が いる"},
    {"a long phrase keeps a two-kana particle whole", "あいうえから", 50, "あいう\nえから"},
    {"an ideographic space is a break too", "あいう\u3000えお", 40, "あいう\nえお"},
    {"nested colour and size", "a<color=#ff0000>b<size=20>c</size>d</color>e", 100,
     "a[b|10|#ff0000ff][c|20|#ff0000ff][d|10|#ff0000ff]e"},
    {"colour with alpha", "<color=#00ff0080>x</color>", 100, "[x|10|#00ff0080]"},
    {"unknown tag is literal", "<b>太字</b>", 100, "<b>太字</b>"},
    {"malformed colour is literal, so is its closing tag", "<color=#12>x</color>", 100,
     "<color=#12>x</color>"},
    {"malformed size is literal", "<size=big>x</size>", 100, "<size=big>x</size>"},
    {"closing tag with nothing open is literal", "a</size>b", 100, "a</size>b"},
    {"unclosed tag lasts to the end", "a<color=#0000ff>bc", 100, "a[bc|10|#0000ffff]"},
    {"stray angle brackets are literal", "1 < 2 > 0", 100, "1 < 2 > 0"},
    {"a literal < before a real tag", "<<size=20>x", 100, "<[x|20|#000000ff]"},
    {"tags take no width", "<color=#ff0000>あ</color>いうえお", 40,
     "[あ|10|#ff0000ff]いうえ\nお"},
    {"coloured text wraps in its colour", "<color=#ff0000>あいうえお</color>", 40,
     "[あいうえ|10|#ff0000ff]\n[お|10|#ff0000ff]"},
};

class TextLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayoutCases, BreaksLinesAndReadsTags) {
  const LayoutCase& c = GetParam();
  FakeMeasurer m;
  TextStyle style = small_style();
  // The same style goes to layout_text and to describe(); with two different ones, plain text
  // would come out in brackets.
  TextLayout layout = layout_text(c.text, style, {c.width, 100}, m);
  EXPECT_EQ(describe(layout, style), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Text, TextLayoutCases, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // every other byte is replaced: "a literal < before" becomes
                           // "a_literal___before".
                           std::string n;
                           // The cast is needed because std::isalnum is undefined for a negative
                           // char value other than EOF.
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST(TextLayout, AlignsLinesAndBlockInsideTheBox) {
  // Centred, the lines start at (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45, and the block at (50
  // - 20) / 2 = 15. Right and bottom use the whole remainder: 80, 90 and 30.
  struct Case {
    HAlign h;
    VAlign v;
    float x0, x1, y0;  // x of both lines, y of the first
  };
  // "あい" is 20 wide, "う" 10; two lines of 10 in a 100 x 50 box.
  const Case cases[] = {
      {HAlign::left, VAlign::top, 0, 0, 0},
      {HAlign::center, VAlign::middle, 40, 45, 15},
      {HAlign::right, VAlign::bottom, 80, 90, 30},
  };
  FakeMeasurer m;
  for (const Case& c : cases) {
    TextStyle style = small_style();
    style.align = c.h;
    style.valign = c.v;
    TextLayout layout = layout_text("あい\nう", style, {100, 50}, m);
    // This has to be an ASSERT, since the checks below index both lines and would read past the
    // end if one were absent.
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].x, c.x0);
    EXPECT_FLOAT_EQ(layout.lines[1].x, c.x1);
    EXPECT_FLOAT_EQ(layout.lines[0].y, c.y0);
    EXPECT_FLOAT_EQ(layout.lines[1].y, c.y0 + 10);
    // A run's position already includes the offset of its aligned line; it is not counted from the
    // line's start.
    EXPECT_FLOAT_EQ(layout.lines[1].runs[0].pos.x, c.x1);
    // The size is the extent of the text, not of the box, and stays the same under each alignment.
    EXPECT_EQ(layout.size, Vec2(20, 20));
  }
}

TEST(TextLayout, TrailingSpacesDoNotShiftRightAlignedLines) {
  FakeMeasurer m;
  TextStyle style = small_style();
  style.align = HAlign::right;
  TextLayout layout = layout_text("ab   \ncd", style, {100, 100}, m);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_FLOAT_EQ(layout.lines[0].x, 90);
  EXPECT_FLOAT_EQ(layout.lines[1].x, 90);
}

TEST(TextLayout, LineSpacingAndMixedSizesShareABaseline) {
  FakeMeasurer m;
  TextStyle style = small_style();
  style.line_spacing = 1.5f;
  // The ascents are 8 for "a" and 16 for "B". With a common baseline the small run's top therefore
  // lies 8 below the large one's, and the larger run sets the line height of 20.
  TextLayout layout = layout_text("a<size=20>B</size>\nc", style, {100, 100}, m);
  ASSERT_EQ(layout.lines.size(), 2u);
  const TextLine& first = layout.lines[0];
  ASSERT_EQ(first.runs.size(), 2u);
  EXPECT_FLOAT_EQ(first.height, 20);
  EXPECT_FLOAT_EQ(first.runs[0].baseline, first.runs[1].baseline);
  EXPECT_FLOAT_EQ(first.runs[0].pos.y, first.runs[0].baseline - 8);
  EXPECT_FLOAT_EQ(first.runs[1].pos.y, first.runs[1].baseline - 16);
  EXPECT_FLOAT_EQ(first.runs[1].pos.x, 5);  // after "a"
  EXPECT_FLOAT_EQ(layout.lines[1].y, 30);   // 20 x 1.5
  // The sum is 30 + 10 = 40; spacing applied to the last line as well would give 45.
  EXPECT_FLOAT_EQ(layout.size.y, 40);       // the last line adds its own height only
}

TEST(TextLayout, CharacterIndicesSkipTagsAndCountNewlines) {
  FakeMeasurer m;
  // The count runs あ 0, い 1, newline 2, う 3, a 4, b 5. The end index is exclusive, so the first
  // line ends at 2 and the second begins at 3, with the newline belonging to neither.
  TextLayout layout = layout_text("<color=#ff0000>あい</color>\nうab", small_style(), {100, 100}, m);
  EXPECT_EQ(layout.char_count, 6);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].first_char, 0);
  EXPECT_EQ(layout.lines[0].end_char, 2);
  EXPECT_EQ(layout.lines[1].first_char, 3);
  const TextRun& run = layout.lines[1].runs[0];
  EXPECT_EQ(run.first_char, 3);
  // These are running right edges, one per character: 10 for the kana, then 5 more for each Latin
  // letter.
  EXPECT_EQ(run.char_right, (std::vector<float>{10, 15, 20}));
}

TEST(TextLayout, EmptyTextHasNoLines) {
  FakeMeasurer m;
  // Tags alone yield no characters and so no line at all, unlike a trailing newline, which does
  // add an empty one.
  TextLayout layout = layout_text("<color=#ff0000></color>", small_style(), {100, 100}, m);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_EQ(layout.size, Vec2(0, 0));
}

TEST(TextLayout, RealFontWrapsAFullwidthLineAtFiveCharacters) {
  // The shipped copy of the font must be found, not only the system one.
  std::filesystem::path font = default_font_path();
  ASSERT_TRUE(std::filesystem::is_regular_file(font)) << font;
#ifdef MZ_FONT_DIR
  // Path equality compares the spelling and not the directory on disk, so a trailing slash in the
  // macro would be enough to fail this.
  EXPECT_EQ(font.parent_path(), std::filesystem::path(MZ_FONT_DIR));
#endif
  FontLibrary fonts(font);
  ASSERT_TRUE(fonts.available());
  FontMeasurer m(fonts);
  TextStyle style;
  style.size = 32;
  // Five characters of 32 fill 160 exactly and still fit. The second line could hold かきくけこ too,
  // but then 。 would start the third, so こ moves down with it.
  TextLayout layout = layout_text("あいうえおかきくけこ。", style, {160, 200}, m);
  EXPECT_EQ(layout.plain_lines(), "あいうえお\nかきくけ\nこ。");
  EXPECT_FLOAT_EQ(layout.size.x, 160);
  // Only a lower bound is checked, because the line height comes from the real font here rather
  // than from the fake's round numbers.
  EXPECT_GE(layout.size.y, 3 * 30.f);
}

}  // namespace
