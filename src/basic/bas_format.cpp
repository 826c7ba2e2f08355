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


std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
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

std::string NumberText(std::string_view bytes, LiteralConverter& conv) {
  return ShortestNumberText(bytes, conv);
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

std::string VariableLine(std::span<const uint8_t> area, const VariableRecord& v,
                         LiteralConverter& conv) {
  auto number = [&](uint32_t offset) { return NumberText(NumberBytesAt(area, offset), conv); };
  const std::string head = "Var " + v.name + ": ";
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

// ---- Reading: one escape of a tokenised line ----------------------------------------

// Length of the escape starting with the "\" at i, by the decoder's grammar.
size_t EscapeLength(std::string_view t, size_t i) {
  if (i + 1 >= t.size()) return 1;
  const char c = t[i + 1];
  size_t len = 2;
  if (c == ' ' || c == '\'' || c == '.' || c == ':') len = 3;
  else if (c == '#') len = 5;
  else if (c == '{') {
    const size_t close = t.find('}', i + 2);
    len = close == std::string_view::npos ? t.size() - i : close + 1 - i;
  }
  return std::min(len, t.size() - i);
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

    const std::string t = TokeniseLine(text.substr(d));
    std::string body;
    body.reserve(t.size() + 32);
    bool inQuote = false, afterRem = false;
    for (size_t i = 0; i < t.size();) {
      const char c = t[i];
      if (c == '\\') {
        const size_t len = EscapeLength(t, i);
        std::vector<EscapeError> errors;
        body += UnescapeSpectrumText(std::string_view(t).substr(i, len), &errors);
        for (const EscapeError& e : errors) {
          if (!e.logText.empty()) Log(e.logText);
          Report(e.reportText);
        }
        i += len;
        continue;
      }
      if (!inQuote && !afterRem) {
        const char prev = i > 0 ? t[i - 1] : '\0';
        const bool startsLiteral =
            (c == '$' && !IsLetter(prev)) ||
            ((c == '%' || c == '.' || IsDigit(c)) && !IsLetter(prev) && !IsDigit(prev));
        if (startsLiteral) {
          std::string echo;
          const std::string bytes = LiteralBytes(t, i, conv_, &echo);
          if (bytes.empty()) {
            Log("Loading BAS file - Invalid number in line " + std::to_string(number));
            return std::nullopt;
          }
          body += echo;
          body += kNumberMarker;
          body += bytes;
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
          if (lit.value > 65535) {  // as the ROM refuses it
            Log("Loading BAS file - Invalid number in line " + std::to_string(number));
            return std::nullopt;
          }
          body += echo;
          body += kNumberMarker;
          body += FloatToSpectrum(lit.value);
          continue;
        }
      }
      if (c == '"') inQuote = !inQuote;
      if (static_cast<uint8_t>(c) == TokRem && !inQuote) afterRem = true;
      if (c != ' ' || inQuote || afterRem) body += c;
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
                       type == "strarray" || type == "numfor";
    if (!known) return Fail("Loading BAS file - Unknown Variable \"" + type + "\"");
    const bool validName = !name.empty() && IsLetter(name[0]) &&
                           std::all_of(name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c); }) &&
                           (type == "num" || name.size() == 1);
    if (!validName) return Fail("Loading BAS file - Invalid Variable");
    const char letter = static_cast<char>(name[0] & 0x1F);

    if (type == "num") {
      size_t pos = 1;
      const std::string value = rest_[0] == '=' ? LiteralBytes(rest_, pos, conv_) : std::string();
      if (value.empty()) return Fail("Loading BAS file - Invalid Numvar Value");
      if (name.size() == 1) return std::string{static_cast<char>(0x60 | letter)} + value;
      std::string record{static_cast<char>(0xA0 | letter)};
      record += name.substr(1);
      record.back() = static_cast<char>(record.back() | 0x80);
      return record + value;
    }
    if (type == "str") {
      if (rest_.size() < 2 || rest_[0] != '=') return Fail("Loading BAS file - Invalid String Var Argument");
      std::string_view body = std::string_view(rest_).substr(1);
      if (body.front() == '"') body.remove_prefix(1);
      if (!body.empty() && body.back() == '"') body.remove_suffix(1);
      const std::string value = Decode(body);
      if (value.size() > 0xFFFF - 3) return Fail("Loading BAS file - Variable too large: " + name + "$");
      return std::string{static_cast<char>(0x40 | letter)} + Word(static_cast<uint32_t>(value.size())) + value;
    }
    if (type == "numfor") {
      size_t pos = 0;
      std::string record{static_cast<char>(0xE0 | letter)};
      const char* errors[] = {"Loading BAS file - Invalid FOR Var Value",
                              "Loading BAS file - Invalid FOR Var Limit",
                              "Loading BAS file - Invalid FOR Var STEP"};
      for (const char* error : errors) {
        ++pos;  // the separator
        const std::string v = pos <= rest_.size() ? LiteralBytes(rest_, pos, conv_) : std::string();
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
        const std::string v = pos <= rest_.size() ? LiteralBytes(rest_, pos, conv_) : std::string();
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
                         const BasWriteOptions& options) {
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

  // The lines as LIST finds them; the variables start after the last line
  // (a line may run past the stated program length).
  const std::vector<LineRecord> lines = ProgramLines(image, 0, static_cast<uint32_t>(programLength));
  const size_t linesEnd = lines.empty() ? programLength : std::max<size_t>(programLength, lines.back().end());
  const std::span<const uint8_t> area = image.subspan(linesEnd);
  const std::vector<VariableRecord> vars = VariableRecords(area);
  if (!vars.empty()) {
    line("");
    line("# Run-time Variables");
    line("");
    for (VarKind kind : {VarKind::Number, VarKind::LongNumber, VarKind::NumberArray, VarKind::ForLoop,
                         VarKind::String, VarKind::CharArray})
      for (const VariableRecord& v : vars)
        if (v.kind == kind) line(VariableLine(area, v, conv));
    line("");
    line("# End Run-time Variables");
    line("");
  }

  for (const LineRecord& r : lines) {
    const std::string body(image.begin() + r.body(), image.begin() + r.bodyEnd);
    char number[16];
    std::snprintf(number, sizeof number, "%4u ", r.number);
    const std::string listing = DeTokeniseLine(body) + std::string(TrailingRemBlanks(body), ' ');
    if (!options.pretty) {
      line(number + ProtectLineEnd(EscapeSpectrumText(listing)));
      continue;
    }
    const std::vector<std::string> parts = SplitListingStatements(listing);
    for (size_t k = 0; k < parts.size(); ++k) {
      std::string out = (k == 0 ? std::string(number) : std::string(4, ' ')) +
                        ProtectLineEnd(EscapeSpectrumText(parts[k]));
      if (k + 1 < parts.size()) out += "\\";
      line(out);
    }
  }
  return text;
}

std::string BuildBasText(const Machine& m, const BasWriteOptions& options) {
  const uint32_t prog = m.GetWord(sysvar::PROG);
  const uint32_t vars = std::max<uint32_t>(m.GetWord(sysvar::VARS), prog);
  // Up to the variables' end marker, which stands just before E_LINE.
  const uint32_t eline = m.GetWord(sysvar::E_LINE);
  const uint32_t end = std::max<uint32_t>(eline > 0 ? eline - 1 : 0, vars);
  return BuildBasText(std::span(m.Memory.data() + prog, end - prog), vars - prog, options);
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

  std::map<uint16_t, std::string> program;
  size_t variablesSize = 0, programSize = 0;
  for (std::string& raw : reader.ResolveLabels(std::move(physical))) {
    ++reader.lineCounter_;
    const std::string line = reader.MapCharacters(std::move(raw));
    if (line[0] == '#') {
      if (StartsWithNoCase(line, "#note")) out.notes.push_back(line.size() > 15 ? line.substr(15) : "");
      continue;
    }
    if (StartsWithNoCase(line, "check")) continue;
    if (StartsWithNoCase(line, "auto")) {
      if (!options.acceptAutostart) continue;
      size_t p = 4;
      while (p < line.size() && line[p] == ' ') ++p;
      long n = 0;
      bool digits = false;
      while (p < line.size() && IsDigit(line[p]) && n < 65536) {
        n = n * 10 + (line[p++] - '0');
        digits = true;
      }
      out.autostart = digits ? static_cast<uint16_t>(std::min(n, 65535L)) : kNoAutostart;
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
    auto it = program.find(number);
    const size_t replaced = it == program.end() ? 0 : it->second.size();
    if (programSize - replaced + record->size() + variablesSize > 0xFFFF) {
      reader.Log("Loading BAS file - Program too large at line " + std::to_string(number));
      ++out.lostLines;
      continue;
    }
    programSize = programSize - replaced + record->size();
    program[number] = std::move(*record);
  }
  for (auto& [number, record] : program) out.program += record;
  reader.Log("Loading BAS file - Success");
  return out;
}

}  // namespace talvoc::basic
