/*
 * Splits CSV text into rows in one pass, with a small state machine that is either inside or
 * outside quotes. decode gives each character's code point for the tests and its length in bytes,
 * while the field buffer receives the source bytes themselves, so invalid bytes pass through
 * unchanged. Commas close a field and line breaks close a row. The last character is handled in a
 * branch of its own, because nothing after it would close the open field and row.
 */
#include "game/data/csv_reader.hpp"

namespace game {
namespace {

// Decodes the UTF-8 character at `i`; an invalid byte counts as one character of its own.
char32_t decode(std::string_view s, size_t i, size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The bound is tested first, so a character cut off by the end of the text is never read past
  // it.
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  auto at = [&](size_t k) { return char32_t(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (b0 < 0x80) {
    len = 1;
    return b0;
  }
  // Lead bytes 0xC0 and 0xC1 could only encode ASCII a second time, so they count as invalid.
  if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
    len = 2;
    return (char32_t(b0 & 0x1F) << 6) | at(1);
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    len = 3;
    // For the bytes E3 80 80 this gives 3 << 12 = 0x3000, the ideographic space.
    return (char32_t(b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
  }
  if ((b0 & 0xF8) == 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    len = 4;
    return (char32_t(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
  }
  len = 1;
  return 0xFFFD;
}

}  // namespace

bool CSVReader::is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::vector<CSVReader::Row> CSVReader::ParseCSV(std::string_view src) const {
  std::vector<Row> rows;
  Row row;
  std::string buf;
  ParsingMode mode = ParsingMode::OutQuote;
  bool skip_blanks = false;

  auto end_field = [&] {
    row.push_back(std::move(buf));
    buf.clear();
  };
  auto end_row = [&] {
    rows.push_back(std::move(row));
    row.clear();
  };

  size_t i = 0;
  while (i < src.size()) {
    size_t len = 1;
    const char32_t c = decode(src, i, len);
    const std::string_view ch = src.substr(i, len);
    const bool last = i + len >= src.size();
    const char n = last ? '\0' : src[i + len];

    // Blanks at the start of a line (after a line break) are dropped.
    if (skip_blanks && is_whitespace(c)) {
      i += len;
      continue;
    }
    skip_blanks = false;

    if (last) {
      if (mode == ParsingMode::OutQuote) {
        // The text a, gives two fields: a and an empty one.
        if (c == U',') {
          end_field();
          row.emplace_back();
          end_row();
        } else if (is_whitespace(c) && row.empty() && buf.empty()) {
          // a blank last line yields no row
        } else if (c == U'\r' || c == U'\n') {
          end_field();
          end_row();
        } else {
          buf += ch;
          end_field();
          end_row();
        }
      } else {
        if (c != U'"') buf += ch;  // an unclosed quote ends with the text
        end_field();
        end_row();
      }
      return rows;
    }

    if (mode == ParsingMode::OutQuote) {
      if (c == U'"') {
        mode = ParsingMode::InQuote;
      } else if (c == U',') {
        end_field();
      } else if (c == U'\r' && n == '\n') {
        end_field();
        end_row();
        i += len + 1;  // the line feed of the pair
        skip_blanks = true;
        continue;
      } else if (c == U'\r' || c == U'\n') {
        end_field();
        end_row();
        skip_blanks = true;
      } else {
        buf += ch;
      }
    } else {
      if (c == U'"') {
        // Inside quotes, a""b yields a"b.
        if (n == '"') {
          buf += '"';
          i += len + 1;  // the second quote of the pair
          continue;
        }
        mode = ParsingMode::OutQuote;
      } else {
        buf += ch;
      }
    }
    i += len;
  }
  // Empty text ends here, as does text whose final line break is a CRLF pair; the finished rows
  // are already stored.
  return rows;
}

}  // namespace game
