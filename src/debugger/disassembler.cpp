#include "debugger/disassembler.h"

#include <algorithm>

#include "debugger/address_symbols.h"

namespace talvoc::debugger {

namespace {

bool IsMarker(char c) { return c != 0 && std::string_view("!<>@&%=#?/.").find(c) != std::string_view::npos; }

size_t ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
  const size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return at;
}

// Upper-case hex digits appended without formatting calls (the whole
// 64 KB is decoded often enough for this to count).
void AppendHex(std::string& s, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) s.push_back(kDigits[(value >> shift) & 15]);
}

// Decimal, right-aligned (width > 0) or left-aligned (width < 0) in |width|
// columns.
void AppendDecimal(std::string& s, uint32_t value, int width = 0) {
  char buf[12];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  const int digits = static_cast<int>(end - p);
  if (width > digits) s.append(static_cast<size_t>(width - digits), ' ');
  s.append(p, end);
  if (-width > digits) s.append(static_cast<size_t>(-width - digits), ' ');
}

constexpr int kLineLimit = 255;

// The operand bytes after the opcode that a template's marker stands for.
int OperandBytes(char marker) {
  switch (marker) {
    case '!': case '<': case '>': case '#': case '?': return 1;
    case '@': case '&': case '%': case '=': case '/': return 2;
    default: return 0;
  }
}

}  // namespace

std::string PadTemplate(std::string_view tpl) {
  std::string marker;
  if (!tpl.empty() && IsMarker(tpl.front())) {
    marker = tpl.substr(0, 1);
    tpl.remove_prefix(1);
  }
  std::string text(tpl);
  const size_t blank = text.find(' ');
  if (blank != std::string::npos && blank < 4) text.insert(blank, 4 - blank, ' ');
  for (size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at)) text.erase(at + 1, 1);
  return marker + text;
}

const std::array<std::string, kZ80TemplateCount>& DisasmTemplates() {
  static const std::array<std::string, kZ80TemplateCount> tables = [] {
    std::array<std::string, kZ80TemplateCount> out;
    const auto& described = Z80TemplateStrings();
    for (size_t i = 0; i < out.size(); ++i) out[i] = PadTemplate(described[i]);
    return out;
  }();
  return tables;
}

std::string TDisassembler::Byte(uint8_t b) const {
  std::string s;
  if (HexValues) {
    s.push_back('$');
    AppendHex(s, b, 2);
  } else {
    AppendDecimal(s, b);
  }
  return s;
}

std::string TDisassembler::Word(uint16_t w) const {
  std::string s;
  if (HexValues) {
    s.push_back('$');
    AppendHex(s, w, 4);
  } else {
    AppendDecimal(s, w);
  }
  return s;
}

std::string TDisassembler::Data(uint16_t start, int count) const {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ',';
    s += Byte(At(start + static_cast<uint32_t>(i)));
  }
  return s;
}

std::string_view TDisassembler::Opcode(uint16_t start, int& length) const {
  const auto& tables = DisasmTemplates();
  auto slot = [&](Z80Table t, uint8_t b) -> std::string_view { return tables[static_cast<size_t>(t) * 256 + b]; };
  const uint8_t b0 = At(start), b1 = At(start + 1u);
  length = 2;
  if (b0 == 0xCB) return slot(Z80Table::CB, b1);
  if (b0 == 0xDD || b0 == 0xFD) {
    const bool ix = b0 == 0xDD;
    if (b1 == 0xCB) {
      length = 3;
      return slot(ix ? Z80Table::DDCB : Z80Table::FDCB, At(start + 3u));
    }
    const std::string_view tpl = slot(ix ? Z80Table::DD : Z80Table::FD, b1);
    if (tpl != "NOP") return tpl;
    length = 1;
    return {};
  }
  if (b0 == 0xED) {
    // ED 77 and ED 7F are two-byte no-operations; other empty slots leave
    // the prefix on its own.
    const std::string_view tpl = slot(Z80Table::ED, b1);
    if (tpl != "NOP" || b1 == 0x77 || b1 == 0x7F) return tpl;
    length = 1;
    return {};
  }
  length = 1;
  return slot(Z80Table::Main, b0);
}

int TDisassembler::ItemLength(uint16_t start) {
  const int32_t kind = symbols_[start].Kind;
  if (kind > 0) return kind;
  if (RstDataPending) {
    RstDataPending = 0;
    return 1;
  }
  int length = 1;
  const std::string_view tpl = Opcode(start, length);
  if (tpl.empty()) return length;
  const char marker = IsMarker(tpl.front()) ? tpl.front() : 0;
  if (marker == '.' && At(start) - 199 == 8) RstDataPending = 1;
  return length + OperandBytes(marker);
}

std::string TDisassembler::DisassembleLine(uint16_t& address, TOperandInfo& info, int limit) {
  info = TOperandInfo{};
  const uint16_t start = address;
  const int32_t kind = symbols_[start].Kind;
  std::string text;
  int length = 1;
  std::string operand;  // the address operand as written, when there is one
  size_t operandAt = 0;  // where it stands in text

  if (kind == 1) {
    text = "DEFB " + Byte(At(start));
  } else if (kind == 2) {
    text = "DEFW " + Word(static_cast<uint16_t>(At(start) | (At(start + 1u) << 8)));
    length = 2;
  } else if (kind > 2) {
    text = "DEFB " + Data(start, kind);
    length = kind;
  } else if (RstDataPending) {
    RstDataPending = 0;
    text = "DEFB " + Byte(At(start));
  } else {
    const std::string_view tpl = Opcode(start, length);
    if (tpl.empty()) {
      text = "DEFB " + Byte(At(start));
    } else {
      const char marker = IsMarker(tpl.front()) ? tpl.front() : 0;
      text = marker ? tpl.substr(1) : tpl;
      text.reserve(40);
      auto displacement = [&](uint8_t d) { return d < 128 ? "+" + Byte(d) : "-" + Byte(static_cast<uint8_t>(256 - d)); };
      auto target = [&](uint16_t v) {
        info.Target = v;
        const std::string* name = symbols_.NameAt(v);
        operand = name ? *name : Word(v);
        return operand;
      };
      const uint32_t next = start + static_cast<uint32_t>(length);
      switch (marker) {
        case '!':
        case '<':
        case '>':
          ReplaceFirst(text, "$NN", Byte(At(next)));
          break;
        case '@':
        case '&':
        case '%':
        case '=': {
          const uint16_t v = static_cast<uint16_t>(At(next) | (At(next + 1) << 8));
          operandAt = ReplaceFirst(text, marker == '=' ? "$$$+3" : "$NNNN", target(v));
          break;
        }
        case '#': {
          const auto offset = static_cast<int8_t>(At(next));
          const auto v = static_cast<uint16_t>(start + 2 + offset);
          operandAt = ReplaceFirst(text, text.find("$$$+e") != std::string::npos ? "$$$+e" : "$$$+2", target(v));
          break;
        }
        case '?':
          // DD CB d op: the displacement stands before the opcode byte.
          ReplaceFirst(text, "+$DD", displacement(At(start + 2u)));
          break;
        case '/':
          ReplaceFirst(text, "+$DD", displacement(At(next)));
          ReplaceFirst(text, "$NN", Byte(At(next + 1)));
          break;
        case '.': {
          const auto restart = static_cast<uint8_t>(At(start) - 199);
          ReplaceFirst(text, "$NN", Byte(restart));
          if (restart == 8) RstDataPending = 1;
          break;
        }
        default:
          break;
      }
      length += OperandBytes(marker);
    }
  }
  if (length > limit) {
    // The item would run over the start of the next: its bytes up to there
    // are data.
    info = TOperandInfo{};
    operand.clear();
    operandAt = 0;
    RstDataPending = 0;
    length = std::max(limit, 1);
    text = "DEFB " + Data(start, length);
  }

  const size_t firstChar = std::min(text.find_first_not_of(' '), text.size());
  text.erase(0, firstChar);
  operandAt -= std::min(operandAt, firstChar);
  info.IsJump = text.rfind("CALL", 0) == 0 || (!text.empty() && text.front() == 'J') ? 1 : 0;

  std::string line;
  line.reserve(48 + text.size());
  if (HexValues) {
    line.push_back('$');
    AppendHex(line, start, 4);
  } else {
    AppendDecimal(line, start, 5);
  }
  line += ": ";
  const size_t bytesStart = line.size();
  const int shown = length > 6 ? 5 : length;
  for (int i = 0; i < shown; ++i) {
    const uint8_t b = At(start + static_cast<uint32_t>(i));
    if (AsciiBytes) {
      line += b >= 32 && b <= 164 ? static_cast<char>(b) : '.';
    } else if (HexValues) {
      AppendHex(line, b, 2);
      line.push_back(' ');
    } else {
      AppendDecimal(line, b, -4);
    }
  }
  const size_t columnWidth = HexValues ? 15 : 20;
  if (line.size() - bytesStart < columnWidth) line.append(columnWidth - (line.size() - bytesStart), ' ');
  const size_t textStart = line.size();
  line += text;
  if (info.Target != -1) {
    info.Column = static_cast<int32_t>(textStart + operandAt) - 6;
    info.Width = static_cast<int32_t>(operand.size());
  }
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  address = static_cast<uint16_t>(start + length);
  return line;
}

}  // namespace talvoc::debugger
