#pragma once
// CSVReader: splits a CSV sheet into rows of field texts, for every sheet read into memory
// (conversations, hints, the checkpoint sheet re-read before a stage). It reads what a
// spreadsheet's CSV export writes: fields in double quotes, commas and line breaks inside
// quotes, doubled quotes for a quote character; unquoted fields work the same way.
//
// Rules the sheets rely on: fields are never trimmed, except that whitespace at the very start
// of every line after the first is dropped (blank lines vanish; a row's first field loses its
// leading blanks, ideographic spaces included); empty fields stay; a quoted stretch in the middle
// of a field joins the text around it; an unclosed quote runs to the end of the text. It never
// fails. The text is UTF-8; whitespace means the Unicode white-space characters
// (U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000). Keeps no state between calls.
#include <string>
#include <string_view>
#include <vector>

namespace game {

class CSVReader {
 public:
  enum class ParsingMode { None = 0, OutQuote = 1, InQuote = 2 };
  using Row = std::vector<std::string>;

  std::vector<Row> ParseCSV(std::string_view src) const;

  // The white-space test the parser uses, on one code point.
  static bool is_whitespace(char32_t c);
};

}  // namespace game
