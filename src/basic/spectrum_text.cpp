/*
 * Turns Spectrum character codes into backslash-escaped text and back, and edits tokenised BASIC
 * line bodies. EscapeSpectrumText gathers control codes into brace groups and leaves other codes
 * to AppendPlain; UnescapeSpectrumText reads that notation, records faults in an optional list and
 * carries on. The helpers that insert or strip things walk a line from left to right with a quote
 * flag, so that string text is not taken for code. InsertHiddenNumbers gets its values from
 * ParseNumberLiteral and its bytes from FloatToSpectrum or the LiteralConverter passed in.
 */
#include "basic/spectrum_text.h"

#include <algorithm>

#include "basic/char_codes.h"
#include "basic/keywords.h"

namespace talvoc::basic {

// The index is the code minus 128, and its bits name the quarters: 1 upper right, 2 upper left, 4
// lower right, 8 lower left. Entry 6 is 2 + 4, upper left and lower right, hence "'.". Both
// directions rely on this order.
const std::array<std::string_view, 16> BlockGraphicEscapes = {
    "  ", " '", "' ", "''", " .", " :", "'.", "':", ". ", ".'", ": ", ":'", "..", ".:", ":.", "::"};

namespace {


// A TAB or AT escape's number, as read from a file, can become a code byte
// only when it is a number within the range of a whole number conversion
// (not infinite, not NaN, not 1e300).
bool FitsControlCode(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// Always writes three digits, 7 as "\#007". The decoder takes up to three characters after the #,
// so a shorter number would swallow the text behind it.
void AppendCodeEscape(std::string& out, uint8_t b) {
  out += "\\#";
  out += static_cast<char>('0' + b / 100);
  out += static_cast<char>('0' + b / 10 % 10);
  out += static_cast<char>('0' + b % 10);
}

// One code written outside any brace group (controls as "\#0nn").
void AppendPlain(std::string& out, uint8_t b) {
  // The decoder has no case of its own for these two: its last branch drops the backslash and
  // keeps the character.
  if (b == '@' || b == '\\') {
    out += '\\';
    out += static_cast<char>(b);
  } else if (b == 96) {
    out += "\\`";
  } else if (b == 127) {
    out += "\\*";
  } else if (b >= 128 && b <= 143) {
    out += '\\';
    out += BlockGraphicEscapes[b - 128];
  } else if (b >= 144 && b <= 164) {
    out += '\\';
    out += static_cast<char>('a' + (b - 144));
  } else if (b < 32 || b > 164) {
    AppendCodeEscape(out, b);
  } else {
    out += static_cast<char>(b);
  }
}

}  // namespace

std::string EscapeSpectrumText(std::string_view codes) {
  std::string out;
  out.reserve(codes.size() + codes.size() / 4);
  std::string group;
  // Neighbouring controls share one group: 16, 2, 17, 7 becomes "\{i2p7}". The group must be
  // closed before anything else goes to out, or the codes would change their order.
  auto closeGroup = [&] {
    if (!group.empty()) out += "\\{" + group + "}";
    group.clear();
  };
  size_t n = codes.size();
  size_t i = 0;
  while (i < n) {
    uint8_t b = static_cast<uint8_t>(codes[i]);
    const size_t params = ControlParameterCount(b);
    if (params == 0) {
      closeGroup();
      AppendPlain(out, b);
      ++i;
      continue;
    }
    if (i + params >= n) {  // parameter bytes missing at the end
      closeGroup();
      AppendCodeEscape(out, b);
      // At most one byte can be left here, a single parameter of AT or TAB. It is written as text
      // even when its value is that of a control code.
      for (++i; i < n; ++i) AppendPlain(out, static_cast<uint8_t>(codes[i]));
      break;
    }
    uint8_t p = static_cast<uint8_t>(codes[i + 1]);
    if (b == 22) {  // AT row, column
      // The numbers need no padding because the comma parts them: 22, 10, 5 gives "a10,5".
      group += 'a' + std::to_string(p) + ',' + std::to_string(static_cast<uint8_t>(codes[i + 2]));
    } else if (p > 9) {
      closeGroup();
      AppendCodeEscape(out, b);
      for (size_t k = 1; k <= params; ++k) AppendPlain(out, static_cast<uint8_t>(codes[i + k]));
    } else if (b == 23) {  // TAB: only the first byte goes in the group
      // Closing the group lets the second byte follow as ordinary text: 23, 5, 0 gives
      // "\{t5}\#000", which decodes to the same three bytes.
      group += 't' + std::to_string(p);
      closeGroup();
      AppendPlain(out, static_cast<uint8_t>(codes[i + 2]));
    } else if (b == 20 && p <= 1) {
      group += p ? "vi" : "vn";
    } else {
      group += ColourEscapeLetters[b - 16];
      group += static_cast<char>('0' + p);
    }
    i += 1 + params;
  }
  closeGroup();
  return out;
}

size_t EscapeLength(std::string_view text, size_t i) {
  // A lone backslash at the end has length 1; i at or past the end gives 0.
  if (i + 1 >= text.size()) return text.size() - std::min(i, text.size());
  const char c = text[i + 1];
  size_t len = 2;
  if (c == ' ' || c == '\'' || c == '.' || c == ':') {
    len = 3;
  } else if (c == '#') {
    len = 5;
  } else if (c == '{') {
    const size_t close = text.find('}', i + 2);
    // Without a closing brace the whole rest of the text counts as the escape.
    len = close == std::string_view::npos ? text.size() - i : close + 1 - i;
  }
  // Cuts an escape that the text ends too early: "\#1" at the end is 3 long, not 5.
  return std::min(len, text.size() - i);
}

std::string UnescapeSpectrumText(std::string_view text, std::vector<EscapeError>* errors) {
  std::string out;
  out.reserve(text.size());
  size_t n = text.size();
  size_t i = 0;
  // Reading past the end gives 0, which matches no escape character, so the lookahead below needs
  // no bounds checks.
  auto at = [&](size_t k) -> uint8_t { return k < n ? static_cast<uint8_t>(text[k]) : 0; };
  // Only records the fault; the break after each call is what leaves the brace group.
  auto fail = [&](size_t pos, const char* log, const char* report) {
    if (errors) errors->push_back({pos, log, report});
  };

  while (i < n) {
    uint8_t c = at(i);
    if (c == 0xC2 && (at(i + 1) == 0xA3 || at(i + 1) == 0xA9)) {  // UTF-8 pound, copyright
      out += static_cast<char>(at(i + 1) == 0xA3 ? 96 : 127);
      i += 2;
      continue;
    }
    if (c != '\\') {
      if (c >= 32 || c == 13) out += static_cast<char>(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= n) {
      out += '\\';
      break;
    }
    c = at(i);
    if (c == ' ' || c == '\'' || c == '.' || c == ':') {
      int found = -1;
      if (i + 1 < n) {
        // The pairs are all different, so at most one matches: "'." is entry 6 and gives 134.
        for (int g = 0; g < 16; ++g)
          if (BlockGraphicEscapes[g][0] == c && BlockGraphicEscapes[g][1] == text[i + 1]) found = g;
      }
      if (found >= 0) {
        out += static_cast<char>(128 + found);
        i += 2;
      } else {  // not a block graphic: the character itself, the next one kept
        out += static_cast<char>(c);
        i += 1;
      }
    } else if (c == '#') {
      unsigned v = 0;
      size_t end = std::min(n, i + 4);
      // Takes up to three characters, passes over those that are no digits, and keeps the low
      // eight bits: "\#300" gives 300 - 256 = 44.
      for (size_t k = i + 1; k < end; ++k)
        if (IsDigit(at(k))) v = v * 10 + (at(k) - '0');
      out += static_cast<char>(v & 0xFF);
      i = end;
    } else if (c == '*') {
      out += static_cast<char>(127);
      ++i;
    } else if (c == '`') {
      out += static_cast<char>(96);
      ++i;
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'u' && IsLetter(c)) {
      // Either case will do: "\A" and "\a" both give 144.
      out += static_cast<char>(144 + ((c | 0x20) - 'a'));
      ++i;
    } else if (c == '{') {
      ++i;
      // Each turn reads one letter with its parameters. A fault leaves the loop without looking
      // for the closing brace, so the rest of the group is decoded as ordinary text by the outer
      // loop.
      while (i < n) {
        uint8_t l = at(i);
        if (l == '}') {
          ++i;
          break;
        }
        uint8_t letter = IsLetter(l) ? (l | 0x20) : 0;
        size_t code = ColourEscapeLetters.find(static_cast<char>(letter));
        if (letter == 0 || code == std::string_view::npos) {
          fail(i, "Invalid Escape code - invalid colour", "BAS: Invalid colour");
          break;
        }
        if (letter == 'v') {
          uint8_t m = at(i + 1) | 0x20;
          if (m == 'i' || m == 'n') {
            out += '\x14';
            out += static_cast<char>(m == 'i' ? 1 : 0);
            i += 2;
          } else if (IsDigit(at(i + 1))) {
            out += '\x14';
            out += static_cast<char>(at(i + 1) - '0');
            i += 2;
          } else {
            fail(i, "", "BAS: Invalid Video Mode");
            ++i;
            break;
          }
        } else if (letter == 't' || letter == 'a') {
          size_t pos = i + 1;
          std::string echo;
          // The parser works on pos, so i still marks the letter for the error position. The echo
          // is not used here.
          NumberLiteral first = ParseNumberLiteral(text, pos, echo, false);
          if (!first.valid || !FitsControlCode(first.value)) {
            fail(i, "Invalid Escape code - invalid colour (Out of Range)",
                 "BAS: Colour out of range");
            ++i;
            break;
          }
          if (letter == 't') {
            out += '\x17';
            // The fraction is cut off and the low byte kept, so -1 is stored as 255.
            // FitsControlCode has already refused values that the conversion could not hold.
            out += static_cast<char>(static_cast<long long>(first.value) & 0xFF);
            i = pos;
            continue;
          }
          // Without a comma second keeps valid at false, so a missing second number is reported in
          // the same way as a faulty one.
          NumberLiteral second;
          if (at(pos) == ',') {
            ++pos;
            second = ParseNumberLiteral(text, pos, echo, false);
          }
          if (!second.valid || !FitsControlCode(second.value)) {
            fail(i, "Invalid Escape code - invalid AT Control", "BAS: Invalid AT control");
            ++i;
            break;
          }
          out += '\x16';
          out += static_cast<char>(static_cast<long long>(first.value) & 0xFF);
          out += static_cast<char>(static_cast<long long>(second.value) & 0xFF);
          i = pos;
        } else {
          if (!IsDigit(at(i + 1))) {
            fail(i, "Invalid Escape code - invalid colour (Out of Range)",
                 "BAS: Colour out of range");
            ++i;
            break;
          }
          // The index in ColourEscapeLetters is the code minus 16: 'f' is at 2, so "f1" becomes
          // 18, 1.
          out += static_cast<char>(16 + code);
          out += static_cast<char>(at(i + 1) - '0');
          i += 2;
        }
      }
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

// Line ends are settled before decoding because UnescapeSpectrumText drops a bare LF.
std::string UnescapePastedText(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the CR of a pair and lets the LF behind it become the single 13, so "a\r\nb" holds one
    // line end, not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines.push_back(text[i] == '\n' ? '\r' : text[i]);
  }
  return UnescapeSpectrumText(lines);
}

std::optional<std::string> InsertHiddenNumbers(std::string_view line, LiteralConverter& conv,
                                               std::string* badLiteral) {
  std::string out;
  out.reserve(line.size() + line.size() / 2);
  bool inQuote = false, afterRem = false;
  size_t n = line.size();
  size_t i = 0;
  // Any length other than five means that the literal could not be stored. False makes the caller
  // give up the whole line.
  auto appendNumber = [&](const std::string& literal, const std::string& bytes) {
    if (bytes.size() != 5) {
      if (badLiteral) *badLiteral = literal;
      return false;
    }
    out += kNumberMarker;
    out += bytes;
    return true;
  };
  while (i < n) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    // Tested first, so that nothing after REM is looked at: the rest is copied in one go with its
    // blanks and digits.
    if (afterRem) {
      out += line.substr(i);
      break;
    }
    if (IsLetter(c)) {  // a name: digits in it are no number
      while (i < n) {
        uint8_t d = static_cast<uint8_t>(line[i]);
        // This run also copies letters inside strings. A quote ends it, so the toggling of inQuote
        // further down misses none.
        if (!IsLetter(d) && !IsDigit(d) && d != '$' && d != ' ') break;
        out += static_cast<char>(d);
        ++i;
      }
      continue;
    }
    // The marker and its bytes are copied unread, since the five bytes can have the values of
    // quotes, digits or tokens.
    if (c == kNumberMarker && !inQuote) {
      out += line.substr(i, 6);
      i = std::min(n, i + 6);
      continue;
    }
    if (!inQuote && (IsDigit(c) || c == '.')) {
      size_t pos = i;
      std::string literal;
      NumberLiteral lit = ParseNumberLiteral(line, pos, literal, false);
      // A lone "." gives no valid literal and falls through to be copied like any other character.
      if (lit.valid) {
        out += literal;
        i = pos;
        // The marker branch above copies the existing number on the next turn.
        if (i < n && line[i] == kNumberMarker) continue;  // already has its number
        // conv accepts decimal text only, so hexadecimal is packed from its value. The test works
        // on the echo, which begins with "0x" for every hexadecimal literal.
        std::string bytes = literal.starts_with("0x") ? FloatToSpectrum(lit.value) : conv.Convert(literal);
        if (!appendNumber(literal, bytes)) return std::nullopt;
        continue;
      }
    }
    if (c == TokBin && !inQuote) {
      out += static_cast<char>(c);
      ++i;
      while (i < n && line[i] == ' ') out += line[i++];
      std::string literal;
      NumberLiteral lit = ParseNumberLiteral(line, i, literal, true);
      out += literal;
      if (i < n && line[i] == kNumberMarker) continue;
      // BIN holds at most 16 bits, as the ROM insists.
      std::string bytes = lit.value <= 65535 ? FloatToSpectrum(lit.value) : std::string();
      // A value above 65535 has left bytes empty, which appendNumber reports as a failure, with
      // "BIN " before the digits.
      if (!appendNumber("BIN " + literal, bytes)) return std::nullopt;
      continue;
    }
    if (c == '"') inQuote = !inQuote;
    // Takes effect on the next turn, so the REM token itself is still copied below.
    if (c == TokRem && !inQuote) afterRem = true;
    if (c != ' ' || inQuote) out += static_cast<char>(c);
    ++i;
  }
  return out;
}

std::string StripHiddenNumbers(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  bool inQuote = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') inQuote = !inQuote;
    if (c == kNumberMarker && !inQuote) {
      // Five here and one from the loop pass the marker and its number. This also keeps a 34 among
      // the five bytes from toggling inQuote.
      i += 5;
      continue;
    }
    out += c;
  }
  return out;
}

std::string StripSpaces(std::string_view line) {
  std::string out;
  bool inQuote = false;
  // Written as i + 1 < size because size() - 1 would wrap round for an empty line.
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (c == '"') inQuote = !inQuote;
    if (!inQuote && c <= ' ') continue;
    out += static_cast<char>(c);
  }
  return out;
}

std::string CopyUntilChar(std::string_view text, size_t& pos, char stop) {
  // A pos past the end is pulled back to it, giving an empty string.
  size_t start = std::min(pos, text.size());
  size_t end = text.find(stop, start);
  if (end == std::string_view::npos) end = text.size();
  pos = end;
  return std::string(text.substr(start, end - start));
}

void ConvertDefFnParams(std::string& line) {
  static const char kPlaceholder[6] = {kNumberMarker, 0, 0, 0, 0, 0};
  bool inQuote = false;
  size_t i = 0;
  while (i < line.size()) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (c == '"') inQuote = !inQuote;
    if (inQuote) {
      ++i;
      continue;
    }
    if (c == TokRem) return;
    if (c == kNumberMarker) {
      // The number bytes are passed over whole, as one of them may equal a quote, REM or DEF FN.
      i += 6;
      continue;
    }
    if (c != TokDefFn) {
      ++i;
      continue;
    }
    // DEF FN name [$] ( params ): find the opening bracket of this DEF FN.
    size_t k = i + 1;
    while (k < line.size() && (line[k] == ' ' || IsLetter(line[k]) || line[k] == '$')) ++k;
    if (k >= line.size() || line[k] != '(') {
      // Goes on from k itself, not behind it, as that character may be a quote or another token.
      i = k;
      continue;
    }
    for (++k; k < line.size(); ++k) {
      char d = line[k];
      // Ends the search in a list that is never closed, so that later statements are not changed.
      if (d == ':' || d == '"' || d == '\r') break;
      if (d == kNumberMarker) {
        k += 5;
        continue;
      }
      // A name right before the separator has no placeholder yet. Where one stands, the byte
      // before the separator is its last 0, so nothing is inserted twice.
      if ((d == ',' || d == ')') && (IsLetter(line[k - 1]) || line[k - 1] == '$')) {
        // The length is given because the placeholder contains zeros, which would end a C string.
        // Adding 6 puts k back on the separator: "(a,b)" gets one insert before the comma and one
        // before the bracket.
        line.insert(k, kPlaceholder, 6);
        k += 6;
      }
      if (d == ')') break;
    }
    i = k;
  }
}

}  // namespace talvoc::basic
