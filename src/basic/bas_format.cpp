#include "basic/bas_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "basic/char_codes.h"
#include "basic/crc32.h"
#include "basic/keywords.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "basic/variables_area.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {

constexpr std::string_view kEnd = "$$END$$";
constexpr std::string_view kCrLf = "\r\n";
// A record holds 16 bits of line number; the writer writes every line the
// listing shows, 16384 and above too (which the ROM takes for the end of the
// program), and reads them back.
constexpr long kMaxLineNumber = 65535;
constexpr int kMaxRomLine = 9999;
// Said by a file whose line numbers do not rise all the way: its lines are
// read in the order written, none replacing another.
constexpr std::string_view kOrderKeptLine = "# Lines kept in the order written";
// Said by a program whose last line runs past the start of its variables (a
// tape header's program length shorter than its lines): "# Variables start
// 12 bytes before the end of the lines".
constexpr std::string_view kVariablesStartLine = "# Variables start ";
constexpr std::string_view kVariablesStartEnd = " bytes before the end of the lines";


std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

bool IsOrderKeptLine(std::string_view line) {
  return !line.empty() && line[0] == '#' && StartsWithNoCase(line, Lower(kOrderKeptLine));
}

// The count a "# Variables start" line gives.
std::optional<size_t> VariablesStartCount(std::string_view line) {
  if (!StartsWithNoCase(line, Lower(kVariablesStartLine))) return std::nullopt;
  size_t p = kVariablesStartLine.size(), n = 0;
  while (p < line.size() && IsDigit(line[p]) && n <= 0xFFFF) n = n * 10 + static_cast<size_t>(line[p++] - '0');
  if (p == kVariablesStartLine.size() || Lower(line.substr(p)) != Lower(kVariablesStartEnd)) return std::nullopt;
  return n;
}

std::string Word(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// ---- Logical lines ----------------------------------------------------------------

// Reads logical lines from a .bas file: control bytes up to 9 are skipped,
// 10..31 end a line, a final "\" joins the next physical line unless that
// starts with a digit.
class BasLineReader {
 public:
  explicit BasLineReader(std::span<const uint8_t> file) : file_(file) {}

  bool AtEnd() {
    return pos_ >= file_.size();
  }

  std::string Next() {
    if (pos_ >= file_.size()) return std::string(kEnd);
    std::string line = Physical();
    for (;;) {
      while (!line.empty() && static_cast<uint8_t>(line.back()) <= 32) line.pop_back();
      if (line.empty() || line.back() != '\\') break;
      line.pop_back();
      while (pos_ < file_.size() && file_[pos_] < 33) ++pos_;
      if (pos_ >= file_.size() || IsDigit(static_cast<char>(file_[pos_]))) break;
      line += Physical();
    }
    size_t lead = 0;
    while (lead < line.size() && static_cast<uint8_t>(line[lead]) <= 32) ++lead;
    if (lead > 0) line.erase(0, lead);
    return line;
  }

 private:
  std::string Physical() {
    std::string line;
    while (pos_ < file_.size()) {
      // A run of printable bytes at once, then the control byte after it.
      size_t end = pos_;
      while (end < file_.size() && file_[end] >= 32) ++end;
      line.append(reinterpret_cast<const char*>(file_.data()) + pos_, end - pos_);
      pos_ = end;
      if (pos_ >= file_.size()) break;
      const uint8_t b = file_[pos_++];
      if (b > 9 && !line.empty()) break;
    }
    return line;
  }

  std::span<const uint8_t> file_;
  size_t pos_ = 0;
};

// All logical lines up to the end (blank ones are never returned).
std::vector<std::string> ReadAllLines(std::span<const uint8_t> file) {
  std::vector<std::string> lines;
  BasLineReader reader(file);
  while (!reader.AtEnd()) {
    std::string line = reader.Next();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// ---- Writing ----------------------------------------------------------------------

// A line read back loses trailing blanks and takes a final "\" for a
// continuation: the last character is then written as a "\#" escape.
std::string ProtectLineEnd(std::string escaped) {
  if (escaped.empty()) return escaped;
  auto backslashesBefore = [&](size_t i) {
    size_t n = 0;
    while (i > n && escaped[i - 1 - n] == '\\') ++n;
    return n;
  };
  const size_t n = escaped.size();
  auto code = [](uint8_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\#%03u", c);
    return std::string(buf);
  };
  if (escaped.back() == '\\') {  // an escaped backslash "\\"
    return escaped.substr(0, n - 2) + code('\\');
  }
  if (escaped.back() != ' ') return escaped;
  // A block graphic "\X " where X is one of " '.:"?
  if (n >= 3 && escaped[n - 3] == '\\' && backslashesBefore(n - 3) % 2 == 0) {
    const std::string_view pair(escaped.data() + n - 2, 2);
    for (size_t g = 0; g < BlockGraphicEscapes.size(); ++g)
      if (BlockGraphicEscapes[g] == pair) return escaped.substr(0, n - 3) + code(static_cast<uint8_t>(128 + g));
  }
  return escaped.substr(0, n - 1) + code(' ');
}

// The statements of a listing line split after every colon outside strings
// and before REM text (whose colons and blanks are its own).
std::vector<std::string> SplitListingStatements(std::string_view text) {
  std::vector<std::string> parts;
  bool inQuote = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') inQuote = !inQuote;
    if (inQuote) continue;
    if (text.substr(i, 3) == "REM" && (i == 0 || !IsLetter(text[i - 1])) &&
        (i + 3 >= text.size() || !IsLetter(text[i + 3])))
      break;
    if (text[i] == ':') {
      parts.emplace_back(text.substr(start, i + 1 - start));
      start = i + 1;
      while (start < text.size() && text[start] == ' ') ++start;
    }
  }
  if (start < text.size() || parts.empty()) parts.emplace_back(text.substr(start));
  return parts;
}

// The blanks that end the REM text of a line body: the listing drops them,
// but they are part of the text.
size_t TrailingRemBlanks(std::string_view body) {
  bool inQuote = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(body[i]);
    if (c == '"') inQuote = !inQuote;
    if (inQuote) continue;
    if (c == kNumberMarker) {
      i += 5;
    } else if (c == TokRem) {
      size_t n = 0;
      while (n < body.size() - i - 1 && body[body.size() - 1 - n] == ' ') ++n;
      return n;
    }
  }
  return 0;
}

// Flips the sign of a 5-byte number.
std::string Negated(std::string bytes) {
  if (bytes.size() != 5) return bytes;
  if (bytes[0] == 0) {
    const long double v = SpectrumToFloat(bytes);
    return v == 0 ? bytes : FloatToSpectrum(-v);
  }
  bytes[1] = static_cast<char>(bytes[1] ^ 0x80);
  return bytes;
}

// The 5 bytes of the literal at pos (signs allowed); empty when there is no
// storable literal. Decimal literals go through the converter, so that they
// get exactly the bytes a Spectrum gives them.
std::string LiteralBytes(std::string_view text, size_t& pos, LiteralConverter& conv,
                         std::string* echo = nullptr) {
  std::string read;
  const NumberLiteral lit = ParseNumberLiteral(text, pos, read, false);
  if (echo) *echo = read;
  if (!lit.valid) return {};
  size_t signs = 0;
  bool negative = false;
  while (signs < read.size() && (read[signs] == '+' || read[signs] == '-'))
    negative ^= read[signs++] == '-';
  const std::string_view digits = std::string_view(read).substr(signs);
  std::string bytes;
  if (IsDecimalLiteral(digits)) {
    bytes = conv.Convert(digits);
    if (negative) bytes = Negated(bytes);
  } else {
    bytes = FloatToSpectrum(negative ? -lit.value : lit.value);
  }
  return bytes.size() == 5 ? bytes : std::string();
}

// The number of a "\#nnn" escape at pos (up to 999); none when there is none.
std::optional<int> CodeEscapeAt(std::string_view t, size_t pos) {
  if (pos > t.size() || t.size() - pos < 5) return std::nullopt;
  const std::string_view e = t.substr(pos, 5);
  if (e[0] != '\\' || e[1] != '#' || !IsDigit(e[2]) || !IsDigit(e[3]) || !IsDigit(e[4])) return std::nullopt;
  return (e[2] - '0') * 100 + (e[3] - '0') * 10 + (e[4] - '0');
}

// "\#014" and five "\#nnn" at pos: the hidden number written out after a
// literal. Takes its bytes and moves pos past it.
constexpr size_t kExplicitNumberLength = 6 * 5;
bool ExplicitHiddenNumber(std::string_view t, size_t& pos, std::string& bytes) {
  if (CodeEscapeAt(t, pos) != kNumberMarker) return false;
  std::string got;
  for (size_t k = 1; k < 6; ++k) {
    const std::optional<int> code = CodeEscapeAt(t, pos + 5 * k);
    if (!code) return false;
    got += static_cast<char>(*code & 0xFF);
  }
  bytes = std::move(got);
  pos += kExplicitNumberLength;
  return true;
}

// The character codes of a variable's name as written: letters (in lower
// case by now) and digits, any other code as "\#nnn" (below 128: a name
// character keeps bit 7 for the end of a longer name). The first gives the
// record its letter, its low five bits: a letter, or a code from 96 to 127
// written out (names the ROM never makes, but tapes hold).
std::optional<std::string> NameCodes(std::string_view text) {
  std::string codes;
  for (size_t i = 0; i < text.size();) {
    int c = static_cast<uint8_t>(text[i]);
    const std::optional<int> escaped = CodeEscapeAt(text, i);
    if (escaped) {
      c = *escaped;
      i += 5;
      if (c > 127 || (codes.empty() && c < 96)) return std::nullopt;
    } else {
      ++i;
      if (!IsLetter(c) && (codes.empty() || !IsDigit(c))) return std::nullopt;
    }
    codes += static_cast<char>(c);
  }
  if (codes.empty()) return std::nullopt;
  return codes;
}

class BasReader {
 public:
  BasReader(const BasReadOptions& options, BasLoad& out)
      : opt_(options), conv_(*options.numbers), out_(out) {}

  void Log(std::string text) { out_.log.push_back(std::move(text)); }
  void Report(std::string text) { out_.report = std::move(text); }

  // Windows-1252 and UTF-8 characters of a line read from a PC file.
  std::string MapCharacters(std::string&& line) {
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<uint8_t>(c) < 128; }))
      return std::move(line);
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(line[i]);
      if (c < 128) {
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (c == 0xC2 && i + 1 < line.size() &&
          (static_cast<uint8_t>(line[i + 1]) == 0xA3 || static_cast<uint8_t>(line[i + 1]) == 0xA9)) {
        out.push_back(static_cast<uint8_t>(line[++i]) == 0xA3 ? 96 : 127);  // UTF-8 pound, copyright
        continue;
      }
      Log(opt_.fileName + ": Invalid Char at line " + std::to_string(lineCounter_));
      switch (c) {
        case 151: out.push_back('-'); break;
        case 163: out.push_back(96); break;  // pound
        case 169: out.push_back(127); break;
        case 171: out.push_back('<'); break;
        case 178: out.push_back('2'); break;
        case 179: out.push_back('3'); break;
        case 187: out.push_back('>'); break;
        default: out.push_back(static_cast<char>(c)); break;
      }
    }
    return out;
  }

  // Numbers the lines of a labelled text; nothing changes without labels.
  std::vector<std::string> ResolveLabels(std::vector<std::string> lines) {
    if (std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == '@'; }))
      return lines;
    std::map<std::string, int> labels;
    std::vector<std::string> kept;
    std::vector<bool> isProgram;
    int count = 0;
    for (std::string& line : lines) {
      if (line[0] == '#' && !StartsWithNoCase(line, "#note")) continue;
      if (line[0] == '@') {
        size_t e = 1;
        while (e < line.size() && (IsLetter(line[e]) || IsDigit(line[e]))) ++e;
        labels[line.substr(1, e - 1)] = count;
        line = e < line.size() ? line.substr(e + 1) : std::string();
        while (!line.empty() && static_cast<uint8_t>(line[0]) <= 32) line.erase(0, 1);
        if (line.empty()) continue;  // the label names the next line
      }
      const bool program = line[0] != '#' && !StartsWithNoCase(line, "auto") &&
                           !StartsWithNoCase(line, "var") && !StartsWithNoCase(line, "check");
      kept.push_back(line);
      isProgram.push_back(program);
      if (program) ++count;
    }
    // The numbers stay within the ROM's range while they can.
    int step = 10;
    while (step > 1 && 10 + step * (count - 1) > kMaxRomLine) step /= 2;

    std::vector<std::string> out;
    int index = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
      std::string line = ReplaceLabelReferences(kept[k], labels, step);
      if (isProgram[k]) line = std::to_string(10 + step * index++) + " " + line;
      out.push_back(std::move(line));
    }
    return out;
  }

  std::string ReplaceLabelReferences(const std::string& line, const std::map<std::string, int>& labels,
                                     int step) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '@' || (i > 0 && line[i - 1] == '\\')) {
        out += line[i];
        continue;
      }
      size_t e = i + 1;
      while (e < line.size() && (IsLetter(line[e]) || IsDigit(line[e]))) ++e;
      const std::string name = line.substr(i + 1, e - i - 1);
      if (name.empty()) {
        out += '@';
        continue;
      }
      auto it = labels.find(name);
      if (it == labels.end()) {
        Log("Loading BAS file - Invalid Label (@" + name + ")");
        out += line.substr(i, e - i);
      } else {
        out += std::to_string(10 + step * it->second);
      }
      i = e - 1;
    }
    return out;
  }

  // One numbered line to a line record; nothing on error.
  std::optional<std::string> ProgramLine(std::string_view text) {
    size_t d = 0;
    long number = 0;
    while (d < text.size() && IsDigit(text[d]) && number <= 999999) number = number * 10 + (text[d++] - '0');
    if (d == 0 || number > kMaxLineNumber) {
      // The line is left out; the rest of the file loads.
      Log("Loading BAS file - Invalid Line Number");
      return std::nullopt;
    }
    if (number > kMaxRomLine)
      Log("Loading BAS file - Warning - line number " + std::to_string(number) +
          " is above 9999");

    const std::string t = TokeniseLine(text.substr(d), false, true, true, true);
    std::string body;
    body.reserve(t.size() + 32);
    bool inQuote = false, afterRem = false;
    // The character before a literal decides whether it is one (the digits of
    // a name are none); colour controls and their parameters are invisible
    // there, as they are to the ROM.
    char prev = '\0';
    for (size_t i = 0; i < t.size();) {
      const char c = t[i];
      if (c == '\\') {
        const size_t len = EscapeLength(t, i);
        std::vector<EscapeError> errors;
        const std::string codes = UnescapeSpectrumText(std::string_view(t).substr(i, len), &errors);
        body += codes;
        for (size_t k = 0; k < codes.size(); ++k) {
          const size_t params = ControlParameterCount(static_cast<uint8_t>(codes[k]));
          if (params) k += params;
          else prev = codes[k];
        }
        for (const EscapeError& e : errors) {
          if (!e.logText.empty()) Log(e.logText);
          Report(e.reportText);
        }
        i += len;
        continue;
      }
      if (!inQuote && !afterRem) {
        const bool startsLiteral =
            (c == '$' && !IsLetter(prev)) ||
            ((c == '%' || c == '.' || IsDigit(c)) && !IsLetter(prev) && !IsDigit(prev));
        if (startsLiteral) {
          std::string echo;
          const size_t start = i;
          std::string bytes = LiteralBytes(t, i, conv_, &echo);
          // The number stored after a literal may be given as the marker
          // and five bytes, each "\#nnn": a number other than the one shown.
          if (i > start && ExplicitHiddenNumber(t, i, bytes)) {
          } else if (bytes.empty()) {
            Log("Loading BAS file - Invalid number in line " + std::to_string(number));
            return std::nullopt;
          }
          body += echo;
          body += kNumberMarker;
          body += bytes;
          if (!echo.empty()) prev = echo.back();
          continue;
        }
        if (static_cast<uint8_t>(c) == TokBin) {
          body += c;
          ++i;
          while (i < t.size() && t[i] == ' ') body += t[i++];
          if (i >= t.size()) {
            Log("Loading BAS file - BIN without Argument at line " + std::to_string(number));
            return std::nullopt;
          }
          std::string echo;
          const NumberLiteral lit = ParseNumberLiteral(t, i, echo, true);
          std::string bytes = lit.value <= 65535 ? FloatToSpectrum(lit.value) : std::string();
          if (!ExplicitHiddenNumber(t, i, bytes) && bytes.empty()) {  // as the ROM refuses it
            Log("Loading BAS file - Invalid number in line " + std::to_string(number));
            return std::nullopt;
          }
          body += echo;
          body += kNumberMarker;
          body += bytes;
          prev = echo.empty() ? c : echo.back();
          continue;
        }
      }
      if (c == '"') inQuote = !inQuote;
      if (static_cast<uint8_t>(c) == TokRem && !inQuote) afterRem = true;
      if (c != ' ' || inQuote || afterRem) {
        body += c;
        prev = c;
      }
      ++i;
    }
    ConvertDefFnParams(body);
    body.push_back(static_cast<char>(kEndOfLine));
    return LineRecordBytes(static_cast<uint16_t>(number), body);
  }

  // ---- Variables ----

  std::optional<std::string> VariableLine(std::string_view line) {
    std::string s;
    bool inQuote = false;
    for (char c : line.substr(3)) {
      if (c == '"') inQuote = !inQuote;
      if (c != ' ' || inQuote) s += c;
    }
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return Fail("Loading BAS file - Invalid Variable");
    std::string name = Lower(s.substr(0, colon));
    if (!name.empty() && name.back() == '$') name.pop_back();
    const size_t typeEnd = s.find_first_of("=(", colon + 1);
    if (typeEnd == std::string::npos) return Fail("Loading BAS file - Invalid Variable");
    const std::string type = Lower(s.substr(colon + 1, typeEnd - colon - 1));
    rest_ = s.substr(typeEnd);

    const bool known = type == "num" || type == "str" || type == "numarray" ||
                       type == "strarray" || type == "numfor" || type == "bytes";
    if (!known) return Fail("Loading BAS file - Unknown Variable \"" + type + "\"");
    if (type == "bytes") {  // bytes as they are, no name of their own
      if (!name.empty()) return Fail("Loading BAS file - Invalid Variable");
      const std::optional<std::string> bytes = QuotedArgument();
      if (!bytes) return Fail("Loading BAS file - Invalid Bytes Argument");
      return bytes;
    }
    const std::optional<std::string> codes = NameCodes(name);
    // A numeric array of the letter code 0 would be the end marker 128.
    if (!codes || (type != "num" && codes->size() > 1) || (type == "numarray" && ((*codes)[0] & 0x1F) == 0))
      return Fail("Loading BAS file - Invalid Variable");
    const char letter = static_cast<char>((*codes)[0] & 0x1F);

    if (type == "num") {
      size_t pos = 1;
      const std::string value = rest_[0] == '=' ? Number(pos) : std::string();
      if (value.empty()) return Fail("Loading BAS file - Invalid Numvar Value");
      if (codes->size() == 1) return std::string{static_cast<char>(0x60 | letter)} + value;
      std::string record{static_cast<char>(0xA0 | letter)};
      record += codes->substr(1);
      record.back() = static_cast<char>(record.back() | 0x80);
      return record + value;
    }
    if (type == "str") {
      const std::optional<std::string> value = QuotedArgument();
      if (!value) return Fail("Loading BAS file - Invalid String Var Argument");
      if (value->size() > 0xFFFF - 3) return Fail("Loading BAS file - Variable too large: " + name + "$");
      return std::string{static_cast<char>(0x40 | letter)} + Word(static_cast<uint32_t>(value->size())) + *value;
    }
    if (type == "numfor") {
      size_t pos = 0;
      std::string record{static_cast<char>(0xE0 | letter)};
      const char* errors[] = {"Loading BAS file - Invalid FOR Var Value",
                              "Loading BAS file - Invalid FOR Var Limit",
                              "Loading BAS file - Invalid FOR Var STEP"};
      for (const char* error : errors) {
        ++pos;  // the separator
        const std::string v = Number(pos);
        if (v.empty()) return Fail(error);
        record += v;
      }
      const std::optional<long> line = Integer(++pos, 65535);
      if (!line) return Fail("Loading BAS file - Invalid FOR Var line number");
      const std::optional<long> statement = Integer(++pos, 255);
      if (!statement) return Fail("Loading BAS file - Invalid FOR Var Statement");
      return record + Word(static_cast<uint32_t>(*line)) + static_cast<char>(*statement);
    }

    const bool chars = type == "strarray";
    const std::string paramsError = chars ? "Loading BAS file - Invalid StrArray Parameters"
                                          : "Loading BAS file - Invalid NumArray Parameters";
    size_t pos = 0;
    std::vector<long> dims;
    if (rest_[0] != '(') return Fail(paramsError);
    while (pos < rest_.size() && rest_[pos] != ')') {
      const std::optional<long> d = Integer(++pos, 65535);
      if (!d || *d < 1) return Fail(paramsError);
      dims.push_back(*d);
    }
    if (pos >= rest_.size() || dims.empty() || dims.size() > 255) return Fail(paramsError);
    ++pos;  // ")"
    // Each step of the product is checked, so that no dimensions wrap
    // round to a small size (65536 to the fourth is 0 in 64 bits).
    unsigned long long count = 1;
    bool tooLarge = false;
    for (long d : dims) {
      count *= static_cast<unsigned long long>(d);
      if (count > 0xFFFF) {
        tooLarge = true;
        break;
      }
    }
    const unsigned long long size = count * (chars ? 1 : 5) + 2 * dims.size() + 1;
    if (tooLarge || size > 0xFFFF)
      return Fail("Loading BAS file - Variable too large: " + name + (chars ? "$" : ""));

    std::string record{static_cast<char>((chars ? 0xC0 : 0x80) | letter)};
    record += Word(static_cast<uint32_t>(size));
    record += static_cast<char>(dims.size());
    for (long d : dims) record += Word(static_cast<uint32_t>(d));
    if (!chars) {
      for (unsigned long long k = 0; k < count; ++k) {
        ++pos;
        const std::string v = Number(pos);
        if (v.empty()) return Fail("Loading BAS file - Invalid NumArray Element");
        record += v;
      }
      return record;
    }
    std::string escaped;
    bool first = true;
    while (pos < rest_.size()) {
      const char sep = rest_[pos];
      if (!((first ? sep == '=' : sep == ',') && pos + 1 < rest_.size() && rest_[pos + 1] == '"'))
        return Fail("Loading BAS file - Invalid StrArray Element");
      pos += 2;
      const size_t start = pos;
      while (pos < rest_.size() && rest_[pos] != '"') pos += rest_[pos] == '\\' ? 2 : 1;
      if (pos >= rest_.size()) return Fail("Loading BAS file - Invalid StrArray Element");
      escaped += rest_.substr(start, pos - start);
      ++pos;
      first = false;
    }
    std::string contents = Decode(escaped);
    if (contents.size() != count) {
      Log("Loading BAS file - StrArray " + name + "$ " + (contents.size() < count ? "padded" : "cut") +
          " to its dimensions");
      contents.resize(count, ' ');
    }
    return record + contents;
  }

  BasLoad& Result() { return out_; }
  int lineCounter_ = 0;

 private:
  std::nullopt_t Fail(std::string text) {
    Log(std::move(text));
    return std::nullopt;
  }

  // The 5 bytes of the number at pos in rest_: its literal's, or, where
  // "\#014" and five "\#nnn" follow it, those (a form no literal gives);
  // empty when there is none.
  std::string Number(size_t& pos) {
    if (pos > rest_.size()) return {};
    const size_t start = pos;
    std::string bytes = LiteralBytes(rest_, pos, conv_);
    if (pos > start) ExplicitHiddenNumber(rest_, pos, bytes);
    return bytes;
  }

  // The codes of the "=" and double-quoted escaped text that rest_ holds;
  // none when that is missing.
  std::optional<std::string> QuotedArgument() {
    if (rest_.size() < 2 || rest_[0] != '=') return std::nullopt;
    std::string_view body = std::string_view(rest_).substr(1);
    if (body.front() == '"') body.remove_prefix(1);
    if (!body.empty() && body.back() == '"') body.remove_suffix(1);
    return Decode(body);
  }

  // A whole number at pos in rest_, at most max.
  std::optional<long> Integer(size_t& pos, long max) {
    if (pos > rest_.size()) return std::nullopt;
    std::string echo;
    const NumberLiteral lit = ParseNumberLiteral(rest_, pos, echo, false);
    if (!lit.valid || lit.value < 0 || lit.value > max || lit.value != static_cast<long>(lit.value))
      return std::nullopt;
    return static_cast<long>(lit.value);
  }

  std::string Decode(std::string_view escaped) {
    std::vector<EscapeError> errors;
    std::string codes = UnescapeSpectrumText(escaped, &errors);
    for (const EscapeError& e : errors) {
      if (!e.logText.empty()) Log(e.logText);
      Report(e.reportText);
    }
    return codes;
  }

  const BasReadOptions& opt_;
  LiteralConverter& conv_;
  BasLoad& out_;
  std::string rest_;
};

// ---- Writing a line so that it reads back ------------------------------------------

std::string CodeEscapes(std::string_view bytes) {
  std::string out;
  char buf[8];
  for (char c : bytes) {
    std::snprintf(buf, sizeof buf, "\\#%03u", static_cast<uint8_t>(c));
    out += buf;
  }
  return out;
}

// A number's text that reads back as its 5 bytes: the shortest that does,
// or, where none does (a form the ROM does not make, as 5 held in the
// floating form a division leaves), the value followed by the bytes written
// out as "\#014" and five "\#nnn", as in program lines.
std::string StoredNumberText(std::string_view bytes, LiteralConverter& conv) {
  bool exact = true;
  std::string text = ShortestNumberText(bytes, conv, &exact);
  size_t pos = 0;
  if (!exact || LiteralBytes(text, pos, conv) != bytes)
    text += CodeEscapes(std::string(1, kNumberMarker) + std::string(bytes));
  return text;
}

// Escaped string contents; a quote is written "\#034" so that the value's
// own quotes stay the only ones on the line.
std::string QuotedValue(std::string_view codes) {
  std::string escaped = EscapeSpectrumText(codes);
  std::string out = "\"";
  for (char c : escaped) {
    if (c == '"') out += "\\#034";
    else out += c;
  }
  return out + "\"";
}

std::string DimsText(const std::vector<uint16_t>& dims) {
  std::string s = "(";
  for (size_t i = 0; i < dims.size(); ++i) s += (i ? ", " : "") + std::to_string(dims[i]);
  return s + ")";
}

// A record's name as the reader takes it: letters in lower case and digits
// as they are, any other code (a letter code that is no letter, a capital
// or sign in a longer name) as "\#nnn".
std::string VariableNameText(std::span<const uint8_t> area, const VariableRecord& v) {
  const int code = area[v.offset] & 0x1F;
  std::string name = code >= 1 && code <= 26 ? std::string(1, static_cast<char>('a' + code - 1))
                                             : CodeEscapes(std::string(1, static_cast<char>(96 + code)));
  if (v.kind == VarKind::LongNumber) {
    for (uint32_t p = v.offset + 1; p < v.data; ++p) {
      const char c = static_cast<char>(area[p] & 0x7F);
      name += (c >= 'a' && c <= 'z') || IsDigit(c) ? std::string(1, c) : CodeEscapes(std::string(1, c));
    }
  }
  if (v.kind == VarKind::String || v.kind == VarKind::CharArray) name += '$';
  return name;
}

std::string VariableLine(std::span<const uint8_t> area, const VariableRecord& v,
                         LiteralConverter& conv) {
  auto number = [&](uint32_t offset) { return StoredNumberText(NumberBytesAt(area, offset), conv); };
  const std::string head = "Var " + VariableNameText(area, v) + ": ";
  const std::string_view data(reinterpret_cast<const char*>(area.data()) + v.data, v.dataLength);
  switch (v.kind) {
    case VarKind::Number:
    case VarKind::LongNumber:
      return head + "Num = " + number(v.data);
    case VarKind::String:
      return head + "Str = " + QuotedValue(data);
    case VarKind::NumberArray: {
      std::string s = head + "NumArray" + DimsText(v.dims) + " = ";
      for (uint32_t p = 0; p + 5 <= v.dataLength; p += 5) s += (p ? ", " : "") + number(v.data + p);
      return s;
    }
    case VarKind::CharArray:
      return head + "StrArray" + DimsText(v.dims) + " = " + QuotedValue(data);
    case VarKind::ForLoop:
      return head + "NumFOR = " + number(v.data) + ", " + number(v.data + 5) + ", " +
             number(v.data + 10) + ", " + std::to_string(area[v.data + 15] | (area[v.data + 16] << 8)) +
             ", " + std::to_string(area[v.data + 17]);
  }
  return {};
}

// Bytes of the variables area that no variable line gives back (a record
// of a form the ROM does not make, what follows the end marker), as they are.
std::string BytesLine(std::string_view bytes) { return "Var: Bytes = " + QuotedValue(bytes); }

// A line's text as the listing shows it, escaped, its end kept.
std::string ListingText(std::string_view body) {
  return ProtectLineEnd(
      EscapeSpectrumText(DeTokeniseLine(body) + std::string(TrailingRemBlanks(body), ' ')));
}

// A piece of a line body with the text that gives it back (plain) and the
// same bytes as "\#nnn" escapes, which always do.
struct Piece {
  size_t start = 0;  // in the body
  std::string plain, escaped;
  uint8_t token = 0;  // the piece is this token, spelled out
  bool useEscaped = false;
};

// Cuts a body into pieces, reading it as the reader will read their text:
// tokens spelled out, numbers whose hidden form is not the one their text
// gives followed by it written out, blanks outside strings escaped, and
// what the reader would take for a number that has none escaped.
std::vector<Piece> BodyPieces(std::string_view body, LiteralConverter& conv) {
  std::vector<Piece> pieces;
  bool inQuote = false;
  char prev = '\0';
  auto add = [&](size_t start, size_t length, std::string plain) {
    Piece p;
    p.start = start;
    p.escaped = CodeEscapes(body.substr(start, length));
    p.plain = std::move(plain);
    pieces.push_back(std::move(p));
  };
  for (size_t i = 0; i < body.size();) {
    const uint8_t c = static_cast<uint8_t>(body[i]);
    if (const size_t params = ControlParameterCount(c)) {
      const size_t n = std::min(body.size() - i, 1 + params);
      add(i, n, EscapeSpectrumText(body.substr(i, n)));
      i += n;
      continue;
    }
    if (inQuote) {
      if (c == '"') inQuote = false;
      add(i, 1, EscapeSpectrumText(body.substr(i, 1)));
      if (c == '"') pieces.back().escaped = "\"";
      prev = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == TokRem) {  // the rest is the remark's own
      add(i, 1, std::string(TokenListingText(c)));
      pieces.back().token = c;
      const std::string_view rest = body.substr(i + 1);
      if (!rest.empty()) add(i + 1, rest.size(), EscapeSpectrumText(rest));
      break;
    }
    if (c == '"') {
      inQuote = true;
      add(i, 1, "\"");
      pieces.back().escaped = "\"";
      prev = '"';
      ++i;
      continue;
    }
    const bool literalStart = (c == '$' && !IsLetter(prev)) ||
                              ((c == '%' || c == '.' || IsDigit(c)) && !IsLetter(prev) && !IsDigit(prev));
    if (literalStart || c == TokBin) {
      size_t p = c == TokBin ? i + 1 : i;
      while (c == TokBin && p < body.size() && body[p] == ' ') ++p;
      std::string echo;
      const size_t from = p;
      std::string bytes = c == TokBin ? std::string() : LiteralBytes(body, p, conv, &echo);
      if (c == TokBin) {
        const NumberLiteral lit = ParseNumberLiteral(body, p, echo, true);
        if (lit.valid && lit.value <= 65535) bytes = FloatToSpectrum(lit.value);
      }
      const bool numbered = p > from && echo == body.substr(from, p - from) && p + 6 <= body.size() &&
                            body[p] == kNumberMarker;
      if (numbered) {
        const std::string_view hidden = body.substr(p + 1, 5);
        std::string text = c == TokBin ? " BIN " + std::string(body.substr(i + 1, from - i - 1)) : std::string();
        text += echo;
        if (hidden != bytes) text += CodeEscapes(body.substr(p, 6));
        add(i, p + 6 - i, std::move(text));
        prev = echo.back();
        i = p + 6;
        continue;
      }
      if (c != TokBin) {  // no number stored: not to be read as one
        add(i, 1, CodeEscapes(body.substr(i, 1)));
        prev = static_cast<char>(c);
        ++i;
        continue;
      }
    }
    if (c == kNumberMarker) {
      const size_t n = std::min<size_t>(6, body.size() - i);
      add(i, n, CodeEscapes(body.substr(i, n)));
      for (size_t k = i; k < i + n; ++k) prev = body[k];
      i += n;
      continue;
    }
    if (c >= kFirstToken) {
      add(i, 1, std::string(TokenListingText(c)));
      pieces.back().token = static_cast<uint8_t>(c);
    } else if (c == ' ') {
      add(i, 1, CodeEscapes(" "));
    } else {
      add(i, 1, EscapeSpectrumText(body.substr(i, 1)));
    }
    prev = static_cast<char>(c);
    ++i;
  }
  return pieces;
}

// The pieces' text with the listing's spacing; a keyword never runs into a
// word beside it.
std::string PiecesText(const std::vector<Piece>& pieces) {
  std::string text;
  bool afterWordToken = false;  // a keyword ending in a letter ("RND")
  for (const Piece& p : pieces) {
    const std::string& t = p.useEscaped ? p.escaped : p.plain;
    const bool token = p.token && !p.useEscaped;
    const bool wordStart = !t.empty() && (IsLetter(t[0]) || IsDigit(t[0]));
    const bool wordEnd = !text.empty() && (IsLetter(text.back()) || IsDigit(text.back()));
    if (token && IsLetter(t[0]) && !text.empty() && text.back() != ' ' &&
        (p.token >= TokOr || p.token == TokSpectrum || p.token == TokPlay || wordEnd))
      text += ' ';
    else if (afterWordToken && wordStart)
      text += ' ';
    text += t;
    afterWordToken = token && IsLetter(text.back());
  }
  if (!pieces.empty() && pieces.back().token && !pieces.back().useEscaped)
    while (!text.empty() && text.back() == ' ') text.pop_back();
  return ProtectLineEnd(std::move(text));
}

// Writes the lines of a program and tells which of them the reader will not
// give back as they are.
class LineWriter {
 public:
  explicit LineWriter(LiteralConverter& conv) : conv_(conv) {
    read_.fileName = "";
    read_.numbers = &conv_;
  }

  // The record as the reader makes it of "number text"; empty when it
  // leaves the line out.
  std::string Read(uint16_t number, std::string_view text) {
    BasLoad scratch;
    BasReader reader(read_, scratch);
    std::optional<std::string> record = reader.ProgramLine(std::to_string(number) + " " + std::string(text));
    return record ? std::move(*record) : std::string();
  }

  // The line of the variable v of area that reads back as its record: as
  // its kind is written where that does, otherwise its bytes as they are.
  std::string VariableText(std::span<const uint8_t> area, const VariableRecord& v) {
    const std::string_view record(reinterpret_cast<const char*>(area.data()) + v.offset, v.length);
    const std::string text = VariableLine(area, v, conv_);
    BasLoad scratch;
    BasReader reader(read_, scratch);
    const std::optional<std::string> back = reader.VariableLine(text);
    return back && *back == record ? text : BytesLine(record);
  }

  // The text of the line at r that reads back as its body, the listing's
  // own text when that does; kept is false when no text does, or when the
  // record holds more than its body (a length field of its own, no 13).
  std::string Text(std::span<const uint8_t> image, const LineRecord& r, bool& kept) {
    const std::string_view body(reinterpret_cast<const char*>(image.data()) + r.body(), r.bodyEnd - r.body());
    const std::string want = std::string(body) + static_cast<char>(kEndOfLine);
    const bool recordKept = r.closed && r.length == want.size();
    kept = false;
    std::string listing = ListingText(body);
    if (BodyOf(Read(r.number, listing)) == want) {
      kept = recordKept;
      return listing;
    }
    std::vector<Piece> pieces = BodyPieces(body, conv_);
    // Escapes only where the text reads otherwise: each time the piece
    // where the reading first differs, or the one before it.
    for (size_t round = 0; round <= 2 * pieces.size() + 1; ++round) {
      const std::string text = PiecesText(pieces);
      const std::string got = BodyOf(Read(r.number, text));
      if (got == want) {
        kept = recordKept;
        return text;
      }
      size_t d = 0;
      while (d < got.size() && d < want.size() && got[d] == want[d]) ++d;
      size_t k = pieces.size();
      while (k > 0 && pieces[k - 1].start > d) --k;
      while (k > 0 && pieces[k - 1].useEscaped) --k;
      if (k == 0) break;
      pieces[k - 1].useEscaped = true;
    }
    return listing;
  }

 private:
  static std::string BodyOf(const std::string& record) { return record.size() < 4 ? std::string() : record.substr(4); }

  LiteralConverter& conv_;
  BasReadOptions read_;
};

}  // namespace

// ---- Public: checksum --------------------------------------------------------------

std::string Crc32Hex(std::string_view text) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", Crc32Update(0xFFFFFFFFu, text));
  return buf;
}


std::string BasChecksum(std::span<const uint8_t> file) {
  std::string text;
  for (const std::string& line : ReadAllLines(file)) {
    if (StartsWithNoCase(line, "check")) continue;
    text += line;
    text += kCrLf;
  }
  text += kEnd;
  text += kCrLf;
  return Crc32Hex(text);
}

// ---- Public: writing -------------------------------------------------------------

std::string BuildBasText(std::span<const uint8_t> image, size_t programLength,
                         const BasWriteOptions& options, std::vector<UnkeptLine>* unkept) {
  ExactLiteralConverter exact;
  LiteralConverter& conv = options.numbers ? *options.numbers : exact;
  programLength = std::min(programLength, image.size());
  std::string text;
  auto line = [&](std::string_view l) {
    text += l;
    text += kCrLf;
  };
  if (options.autostart < kNoAutostart) line("Auto " + std::to_string(options.autostart));
  for (const std::string& note : options.notes) line("#Note 00000000 " + note);

  // The lines as LIST finds them; the variables are written from the end of
  // the last line on (a line may run past the stated program length: the
  // text then says where they start).
  const std::vector<LineRecord> lines = ProgramLines(image, 0, static_cast<uint32_t>(programLength));
  const size_t linesEnd = lines.empty() ? programLength : std::max<size_t>(programLength, lines.back().end());
  const std::span<const uint8_t> area = image.subspan(linesEnd);
  LineWriter writer(conv);
  if (!area.empty()) {
    line("");
    line("# Run-time Variables");
    line("");
    // In memory order, as a program may find a variable by its place; what
    // follows the records (bytes after the end marker) as it is.
    size_t recordsEnd = 0;
    for (const VariableRecord& v : VariableRecords(area)) {
      line(writer.VariableText(area, v));
      recordsEnd = v.offset + v.length;
    }
    const std::string_view after(reinterpret_cast<const char*>(area.data()) + recordsEnd, area.size() - recordsEnd);
    if (!after.empty()) line(BytesLine(after));
    line("");
    line("# End Run-time Variables");
    line("");
  }
  if (linesEnd > programLength)
    line(std::string(kVariablesStartLine) + std::to_string(linesEnd - programLength) + std::string(kVariablesStartEnd));

  bool rising = true;
  for (size_t k = 1; k < lines.size(); ++k) rising = rising && lines[k].number > lines[k - 1].number;
  if (!rising) line(kOrderKeptLine);

  std::map<uint16_t, int> seen;
  for (const LineRecord& r : lines) {
    const int repeat = seen[r.number]++;
    char number[16];
    std::snprintf(number, sizeof number, "%4u ", r.number);
    bool kept = false;
    const std::string written = writer.Text(image, r, kept);
    if (!kept && unkept) unkept->push_back({r.number, repeat, false});
    const std::string body(image.begin() + r.body(), image.begin() + r.bodyEnd);
    std::vector<std::string> parts;
    if (options.pretty && written == ListingText(body)) {
      // Each statement on a line of its own, when the lines joined read
      // back as the one line does.
      const std::string listing = DeTokeniseLine(body) + std::string(TrailingRemBlanks(body), ' ');
      std::string joined;
      for (const std::string& part : SplitListingStatements(listing)) {
        parts.push_back(ProtectLineEnd(EscapeSpectrumText(part)));
        joined += parts.back();
      }
      if (parts.size() > 1 && writer.Read(r.number, joined) != writer.Read(r.number, written)) parts.clear();
    }
    if (parts.size() < 2) {
      line(number + written);
      continue;
    }
    for (size_t k = 0; k < parts.size(); ++k) {
      std::string out = (k == 0 ? std::string(number) : std::string(4, ' ')) + parts[k];
      if (k + 1 < parts.size()) out += "\\";
      line(out);
    }
  }
  // Bytes between the last line and the variables that make no line.
  if (unkept && !lines.empty() && programLength > lines.back().end())
    unkept->push_back({lines.back().number, seen[lines.back().number] - 1, true});
  return text;
}

std::string BuildBasText(const Machine& m, const BasWriteOptions& options,
                         std::vector<UnkeptLine>* unkept) {
  const uint32_t prog = m.GetWord(sysvar::PROG);
  const uint32_t vars = std::max<uint32_t>(m.GetWord(sysvar::VARS), prog);
  // Up to the variables' end marker, which stands just before E_LINE.
  const uint32_t eline = m.GetWord(sysvar::E_LINE);
  const uint32_t end = std::max<uint32_t>(eline > 0 ? eline - 1 : 0, vars);
  return BuildBasText(std::span(m.Memory.data() + prog, end - prog), vars - prog, options, unkept);
}

std::string WithBasCheckLine(std::string_view text) {
  const std::string sum =
      BasChecksum(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return "Check " + sum + std::string(kCrLf) + std::string(text);
}

std::string BasFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  const bool hasBas = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
                      Lower(name.substr(dot)) == ".bas";
  return hasBas ? std::string(name) : std::string(name) + ".bas";
}

// ---- Public: reading -------------------------------------------------------------

BasLoad ParseBasFile(std::span<const uint8_t> file, const BasReadOptions& options) {
  BasLoad out;
  if (!options.numbers) return out;
  BasReader reader(options, out);
  reader.Log("Loading BAS file - " + options.fileName);

  std::vector<std::string> physical = ReadAllLines(file);
  std::string stored;
  for (const std::string& l : physical)
    if (StartsWithNoCase(l, "check")) stored = l.size() > 6 ? l.substr(6) : std::string();
  if (!stored.empty()) {
    for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    if (stored != BasChecksum(file)) {
      reader.Log("Warning - BAS file may be corrupt");
      out.checksumMismatch = true;
    }
  }

  // Text typed by hand: the lines in number order, a later line replacing an
  // earlier one of the same number. A file this program wrote (its Check
  // line matches, or it says its lines are kept in the order written) comes
  // back with every line in its order.
  const bool asWritten =
      (!stored.empty() && !out.checksumMismatch) ||
      std::any_of(physical.begin(), physical.end(), [](const std::string& l) { return IsOrderKeptLine(l); });
  std::map<uint16_t, std::string> program;
  std::vector<std::string> inOrder;
  size_t variablesSize = 0, programSize = 0, variablesStart = 0;
  for (std::string& raw : reader.ResolveLabels(std::move(physical))) {
    ++reader.lineCounter_;
    const std::string line = reader.MapCharacters(std::move(raw));
    if (line[0] == '#') {
      if (StartsWithNoCase(line, "#note")) out.notes.push_back(line.size() > 15 ? line.substr(15) : "");
      else if (const std::optional<size_t> n = VariablesStartCount(line)) variablesStart = *n;
      continue;
    }
    if (StartsWithNoCase(line, "check")) continue;
    if (StartsWithNoCase(line, "auto")) {
      size_t p = 4;
      while (p < line.size() && line[p] == ' ') ++p;
      long n = 0;
      bool digits = false;
      while (p < line.size() && IsDigit(line[p]) && n < 65536) {
        n = n * 10 + (line[p++] - '0');
        digits = true;
      }
      out.autoLine = digits ? static_cast<uint16_t>(std::min(n, 65535L)) : kNoAutostart;
      if (options.acceptAutostart) out.autostart = out.autoLine;
      continue;
    }
    if (StartsWithNoCase(line, "var")) {
      const std::optional<std::string> record = reader.VariableLine(line);
      if (!record) {
        ++out.lostLines;
        continue;
      }
      if (programSize + variablesSize + record->size() > options.maxImageBytes) {
        reader.Log("Loading BAS file - Variable too large for memory");
        ++out.lostLines;
        continue;
      }
      out.variables += *record;
      variablesSize += record->size();
      continue;
    }
    std::optional<std::string> record = reader.ProgramLine(line);
    if (!record) {
      ++out.lostLines;
      continue;
    }
    const uint16_t number = static_cast<uint16_t>((static_cast<uint8_t>((*record)[0]) << 8) |
                                                  static_cast<uint8_t>((*record)[1]));
    auto it = asWritten ? program.end() : program.find(number);
    const size_t replaced = it == program.end() ? 0 : it->second.size();
    if (programSize - replaced + record->size() + variablesSize > 0xFFFF) {
      reader.Log("Loading BAS file - Program too large at line " + std::to_string(number));
      ++out.lostLines;
      continue;
    }
    programSize = programSize - replaced + record->size();
    if (asWritten) inOrder.push_back(std::move(*record));
    else program[number] = std::move(*record);
  }
  for (auto& [number, record] : program) out.program += record;
  for (const std::string& record : inOrder) out.program += record;
  if (variablesStart > out.program.size()) reader.Log("Loading BAS file - Invalid Variables Start");
  else out.variablesInLines = variablesStart;
  reader.Log("Loading BAS file - Success");
  return out;
}

}  // namespace talvoc::basic
