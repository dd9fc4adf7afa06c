/*
 * Pins down how CSV text is cut into rows and fields, one table entry per rule. Each entry's text
 * goes through a new CSVReader, and the result must equal the expected rows exactly, including the
 * empty fields. The rules cover line breaks, quotes, blanks at line starts and characters of
 * several bytes.
 */
#include "game/data/csv_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct ParseCase {
  const char* what;
  std::string src;
  Rows rows;
};

// Lets GoogleTest name a failing entry by its description.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.what; }

class ParseCSVTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCSVTest, Rows) {
  const auto& c = GetParam();
  EXPECT_EQ(CSVReader().ParseCSV(c.src), c.rows) << c.what;
}

// An empty line gives no row, but a comma always separates two fields, even at the end: "a,b," has
// three. Blanks at a line start go only from the second line on, so "  a,b\n  c, d" keeps "  a"
// and turns "  c" into "c", while " d" stays. Quotes may open in mid-field: ab"c,d"ef is the
// single field abc,def. The last entry has nine commas and so ten fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCSVTest,
    ::testing::Values(
        ParseCase{"empty text", "", {}},
        ParseCase{"a single line feed", "\n", {}},
        ParseCase{"line ending in CR LF", "a,b\r\n", {{"a", "b"}}},
        ParseCase{"line ending in LF", "a,b\n", {{"a", "b"}}},
        ParseCase{"line without a break", "a,b", {{"a", "b"}}},
        ParseCase{"lone CR between lines", "a\rb", {{"a"}, {"b"}}},
        ParseCase{"last character a comma", "x\na,b,", {{"x"}, {"a", "b", ""}}},
        ParseCase{"comma before the final break", "a,b,\n", {{"a", "b", ""}}},
        ParseCase{"empty fields stay", "a,,b", {{"a", "", "b"}}},
        ParseCase{"two line breaks give no empty row", "a\n\nb", {{"a"}, {"b"}}},
        ParseCase{"two CR LF give no empty row", "a\r\n\r\nb", {{"a"}, {"b"}}},
        ParseCase{"leading blanks dropped on later lines only", "  a,b\n  c, d", {{"  a", "b"}, {"c", " d"}}},
        ParseCase{"ideographic space at a line start", "x\n\u3000y", {{"x"}, {"y"}}},
        ParseCase{"no-break space at a line start", "x\n\u00a0y", {{"x"}, {"y"}}},
        ParseCase{"ideographic space inside a field stays", "x\ny\u3000z", {{"x"}, {"y\u3000z"}}},
        ParseCase{"fields are not trimmed", "a , b ", {{"a ", " b "}}},
        ParseCase{"trailing blanks after the last break", "a\n  ", {{"a"}}},
        ParseCase{"doubled quote in a quoted field", "\"a\"\"b\"", {{"a\"b"}}},
        ParseCase{"comma inside quotes", "\"a,b\",c", {{"a,b", "c"}}},
        ParseCase{"line break inside quotes", "\"a\nb\",c\n", {{"a\nb", "c"}}},
        ParseCase{"quoted stretch joins a field", "ab\"c,d\"ef", {{"abc,def"}}},
        ParseCase{"unclosed quote runs to the end", "\"abc,d\ne", {{"abc,d\ne"}}},
        ParseCase{"spreadsheet export, every field quoted",
                  "\"key\",\"text\"\r\n\"\",\"a, b\"\r\n\"STAGE1_x\",\"say \"\"hi\"\"\"\r\n",
                  {{"key", "text"}, {"", "a, b"}, {"STAGE1_x", "say \"hi\""}}},
        ParseCase{"multi-byte last character", "あ,い", {{"あ", "い"}}},
        ParseCase{"serif row with empty columns", "終了,,,end:all,,,,,,\n", {{"終了", "", "", "end:all", "", "", "", "", "", ""}}}));

}  // namespace
}  // namespace game
