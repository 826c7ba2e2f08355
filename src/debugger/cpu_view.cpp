/*
 * Decodes memory into rows of disassembly and moves a cursor over them. PaintView is the centre:
 * it fills LineAddrs and LineRecs, one element per row, and updates LastRow and CursorRow. Keys,
 * clicks, links and StepOverTarget read those rows, so they act on what was last painted, and a
 * new TopAddress or CursorAddress reaches the rows with the next PaintView. The register functions
 * and GetEditValue stand apart from the view and translate between the CPU's fields and the text
 * of the edits.
 */
#include "debugger/cpu_view.h"
#include "basic/char_codes.h"

#include <algorithm>
#include <cstdio>

#include "core/machine.h"

namespace talvoc::debugger {

namespace {

// Decoding starts this many bytes above the top, so that instruction
// boundaries have settled when it is reached, and backs off at most this
// far more to land on the first address a line must start at.
constexpr uint32_t kLeadBytes = 128;
constexpr uint32_t kBackOffBytes = 32;
// The longest item: STRMS, 38 bytes of data.
constexpr int kLongestItem = 38;

// A decimal number, or hex after "$"; -1 for anything else.
int64_t ParseNumber(const std::string& t) {
  // Characters are checked before std::stoll, so it meets no text it would throw on, and nine
  // digits, at most 36 bits in hex, fit int64_t. "$8000" gives 32768; "$" alone and "-1" give -1.
  const bool hex = !t.empty() && t[0] == '$';
  const std::string digits = hex ? t.substr(1) : t;
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)))) return -1;
  return std::stoll(digits, nullptr, hex ? 16 : 10);
}

constexpr const char* kEditNames[kRegisterEdits] = {
    "Register PC", "Register AF", "Register BC",  "Register DE",  "Register HL",  "Register IX",  "Register IY",
    "Register SP", "Register AF'", "Register BC'", "Register DE'", "Register HL'", "Register IR", "Interrupt Mode"};
constexpr const char* kLabels[kRegisterEdits] = {"PC", "AF", "BC", "DE", "HL", "IX", "IY",
                                                 "SP", "AF'", "BC'", "DE'", "HL'", "IR", "IM"};

// The PC marker: a green disc in a black ring; 7 leaves the pixel alone.
constexpr uint8_t kPCMarkerGlyph[8][8] = {
    {7, 7, 0, 0, 0, 0, 7, 7}, {7, 0, 4, 4, 4, 4, 0, 7}, {0, 4, 4, 4, 4, 4, 4, 0}, {0, 4, 4, 4, 4, 4, 4, 0},
    {0, 4, 4, 4, 4, 4, 4, 0}, {0, 4, 4, 4, 4, 4, 4, 0}, {7, 0, 4, 4, 4, 4, 0, 7}, {7, 7, 0, 0, 0, 0, 7, 7},
};

}  // namespace

// The index is not checked: it must be from 0 to kRegisterEdits - 1.
const char* RegisterEditName(int index) { return kEditNames[index]; }
const char* RegisterLabel(int index) { return kLabels[index]; }

int32_t RegisterValue(const Machine& m, int index) { return RegisterValue(m.CPU, index); }

int32_t RegisterValue(const TCPUState& c, int index) {
  switch (index) {
    case 0: return c.PC;
    case 1: return c.AF;
    case 2: return c.BC;
    case 3: return c.DE;
    case 4: return c.HL;
    case 5: return c.IX;
    case 6: return c.IY;
    case 7: return c.SP;
    case 8: return c.AltAF;
    case 9: return c.AltBC;
    case 10: return c.AltDE;
    case 11: return c.AltHL;
    case 12: return c.I << 8 | c.RValue();  // R with its bit 7, as the chip shows it
    default: return c.IntMode;
  }
}

// The value is cut to the field's width without a test, so callers check the range first, as
// GetEditValue does. An index outside 0 to 12 writes the interrupt mode.
void SetRegisterValue(Machine& m, int index, int32_t value) {
  TCPUState& c = m.CPU;
  const auto w = static_cast<uint16_t>(value);
  switch (index) {
    case 0: c.PC = w; break;
    case 1: c.AF = w; break;
    case 2: c.BC = w; break;
    case 3: c.DE = w; break;
    case 4: c.HL = w; break;
    case 5: c.IX = w; break;
    case 6: c.IY = w; break;
    case 7: c.SP = w; break;
    case 8: c.AltAF = w; break;
    case 9: c.AltBC = w; break;
    case 10: c.AltDE = w; break;
    case 11: c.AltHL = w; break;
    case 12:
      // As LD R,A: R takes the byte and bit 7 is kept apart.
      c.I = static_cast<uint8_t>(w >> 8);
      c.R = static_cast<uint8_t>(w);
      c.RBit7 = static_cast<uint8_t>(w & 0x80);
      break;
    default: c.IntMode = static_cast<uint8_t>(value); break;
  }
}

TEditValue GetEditValue(const Machine& m, const TAddressSymbols& symbols, std::string_view text, int32_t maximum,
                        std::string_view what) {
  const std::string t = basic::UpperAsciiText(text);
  int64_t value = -1;
  bool named = false;
  // Register names win over symbols, and symbols over numbers. Only the first 12 labels count, so
  // IR and IM are not taken as register names.
  for (int i = 0; i < 12 && !named; ++i) {
    if (t == kLabels[i]) {
      value = RegisterValue(m, i);
      named = true;
    }
  }
  if (!named) {
    // Cleared entries keep their old names but name nothing any more.
    if (const TSymbol* s = symbols.FindByName(t)) {
      value = s->Address;
      named = true;
    }
  }
  if (!named) value = ParseNumber(t);
  TEditValue result;
  if (value < 0 || value > maximum) {
    // The limit is repeated in hex only where it would read differently: 65535 adds " ($FFFF)",
    // 255 adds " ($FF)", and 2 adds nothing.
    char range[16] = "";
    if (maximum > 255) std::snprintf(range, sizeof range, " ($%04X)", static_cast<unsigned>(maximum));
    else if (maximum > 9) std::snprintf(range, sizeof range, " ($%02X)", static_cast<unsigned>(maximum));
    result.Message = "Invalid value for " + std::string(what) + ".\rValues may range from 0 to " +
                     std::to_string(maximum) + range + ".";
    // Text that is neither a name nor a number comes back as "-1", a number that is too large as
    // its decimal value. Value keeps its default of -1, which tells the caller of the rejection.
    result.EditText = std::to_string(value);
    return result;
  }
  result.Value = static_cast<int32_t>(value);
  result.EditText = std::to_string(value);
  return result;
}

TCPUView::TCPUView(Machine& m, const TAddressSymbols& symbols)
    : Dis(m.Memory, symbols), m_(m), symbols_(symbols) {}

// The limits leave at least one pixel of width and one full row, even for a control of no size.
// PaintView writes whole 32-bit pixels, hence the depth.
void TCPUView::SetSize(int width, int height) { dib_.SetSize(std::max(width, 1), std::max(height, 0) + 8, 32); }

bool TCPUView::IsAnchor(uint32_t address) const {
  // Callers may look past the top of memory; nothing there starts a line, and the breakpoint table
  // is not indexed.
  if (address > 0xFFFF) return false;
  const auto a = static_cast<uint16_t>(address);
  // System variables are items of their own, named or not.
  return a == m_.CPU.PC || static_cast<int32_t>(a) == ViewAddress || m_.CPUBreakpoints[a] != 0 ||
         symbols_.NameAt(a) != nullptr || symbols_[a].Kind != 0;
}

// Start itself is not tested, as a line already begins there. PaintView passes 39, one more than
// the longest item, so a result of 39 means that no such address cuts the item short.
int TCPUView::BytesToAnchor(uint32_t start, int limit) const {
  for (int n = 1; n < limit; ++n)
    if (IsAnchor(start + static_cast<uint32_t>(n))) return n;
  return limit;
}

// Tries starts from base downwards until the decoded items meet the anchor exactly. With top at
// $8000, base is $7F80; if decoding from there steps over an anchor at $7F90, $7F7F is tried next,
// and so on down to $7F60. If none fits, base is used and the length limit in PaintView still ends
// a line at the anchor.
uint32_t TCPUView::FirstLineStart(uint16_t top) const {
  const uint32_t base = top >= kLeadBytes ? top - kLeadBytes : 0u;
  // The first address after base that a line must start at, within the
  // bytes the view can show.
  const uint32_t last = std::min<uint32_t>(0xFFFF, top + 4u * static_cast<uint32_t>(Rows() + 8));
  uint32_t anchor = base + 1;
  while (anchor <= last && !IsAnchor(anchor)) ++anchor;
  if (anchor > last) return base;
  // A decoder of its own leaves the state of Dis alone, and clearing RstDataPending gives each
  // trial the same beginning.
  TDisassembler probe(m_.Memory, symbols_);
  const auto landsOnAnchor = [&](uint32_t from) {
    probe.RstDataPending = 0;
    uint32_t a = from;
    while (a < anchor) a += static_cast<uint32_t>(probe.ItemLength(static_cast<uint16_t>(a)));
    return a == anchor;
  };
  // Earlier starts, until one lands there or an address that itself starts
  // a line is reached (decoding from it is what the bytes mean).
  for (uint32_t from = base; base - from <= kBackOffBytes; --from) {
    if (landsOnAnchor(from)) return from;
    // Stopping at 0 also keeps the unsigned from from wrapping round to a huge address.
    if (IsAnchor(from) || from == 0) break;
  }
  return base;
}

// One pass lays out the rows and draws them; without a font or colours the rows are still
// recorded, so navigation works without drawing. CursorRow changes only when the cursor's line is
// among the rows laid out.
void TCPUView::PaintView(const TEditorFont* font, const TSpectrumColours* colours) {
  const int h = dib_.Height(), w = dib_.Width();
  const int rows = h / kRowHeight;
  LineAddrs.assign(static_cast<size_t>(rows + 8), -1);
  LineRecs.assign(static_cast<size_t>(rows + 8), TOperandInfo{});
  const bool draw = font && colours;
  if (draw) {
    const uint32_t white = (*colours)[7];
    // Takes 10 from each of the three low bytes, stopping at 0, and keeps the top byte: $FFFFFFFF
    // becomes $FFF5F5F5.
    auto darker = [](uint32_t c) {
      uint32_t out = c & 0xFF000000u;
      for (int shift : {0, 8, 16}) out |= static_cast<uint32_t>(std::max(0, static_cast<int>((c >> shift) & 0xFF) - 10)) << shift;
      return out;
    };
    const uint32_t gutter = darker(white);
    for (int y = 0; y < h; ++y) {
      uint32_t* line = dib_.ScanLine32(y);
      std::fill(line, line + w, white);
      std::fill(line, line + std::min(kGutterWidth, w), gutter);
    }
  }
  auto text = [&](int x, int y, std::string_view s, int ink, int paper, int bright) {
    if (draw) DrawSpectrumText(dib_, x, y, s, ink, paper, bright, false, false, *font, *colours, nullptr);
  };
  const size_t widthChars = static_cast<size_t>(w / 8);
  uint32_t address = FirstLineStart(TopAddress);
  Dis.RstDataPending = 0;
  int row = 0;
  int y = 1;
  // Two elements are held back because each address row also writes the element after it, and a
  // label may use up a row first. With 25 rows there are 33 elements and maxRow is 31.
  const auto maxRow = static_cast<int>(LineAddrs.size()) - 2;
  while (y < h - 1 && address <= 0xFFFF && row < maxRow) {
    const auto start = static_cast<uint16_t>(address);
    uint16_t nextAddress = start;
    TOperandInfo info;
    const std::string line = Dis.DisassembleLine(nextAddress, info, BytesToAnchor(start, kLongestItem + 1));
    // A one-byte item at $FFFF leaves nextAddress at 0; taking that as $10000 ends the loop
    // instead of starting again from the bottom of memory.
    const uint32_t next = nextAddress <= start ? 0x10000u : nextAddress;  // wrapped: the last line
    // Lines before the top are decoded only to settle the boundaries and take up no row.
    if (start >= TopAddress) {
      if (const std::string* name = symbols_.NameAt(start)) {
        text(56, y, *name + ":", 1, -1, start >= 16384 ? 1 : 0);
        // A label has a row but no address, so the cursor passes over it. Each step of row goes
        // with kRowHeight pixels of y, which lets the mouse code find the row by division.
        LineAddrs[static_cast<size_t>(row)] = -1;
        ++row;
        y += kRowHeight;
        if (y >= h - 1 || row >= maxRow) break;
      }
      LineAddrs[static_cast<size_t>(row)] = start;
      LineAddrs[static_cast<size_t>(row) + 1] = -1;
      LineRecs[static_cast<size_t>(row)] = info;
      LastRow = row;
      int ink = 0, paper = 7, bright = 0;
      bool highlighted = false;
      // A cursor inside an instruction moves to its start: $8001 becomes $8000 when a three-byte
      // instruction begins there. The cursor's colours come before those of a breakpoint, so ink 2
      // is what shows a breakpoint under the cursor.
      if (CursorAddress >= start && CursorAddress < static_cast<int32_t>(next)) {
        paper = 1;
        ink = m_.CPUBreakpoints[start] ? 2 : 7;
        bright = 1;
        highlighted = true;
        CursorAddress = start;
        CursorRow = row;
      } else if (m_.CPUBreakpoints[start] & 1) {
        paper = 2;
        ink = 7;
        bright = 1;
        highlighted = true;
      }
      if (draw) {
        std::string shown = line;
        // Padding with spaces carries the highlight to the right edge.
        if (highlighted && shown.size() < widthChars) shown.append(widthChars - shown.size(), ' ');
        // The first six characters fill the 48-pixel gutter and the rest starts beside it, so the
        // line must have at least six.
        text(0, y, std::string_view(shown).substr(0, 6), ink, highlighted ? paper : -1, bright);
        text(kGutterWidth, y, std::string_view(shown).substr(6), ink, paper, bright);
        if (info.Target != -1) {
          // Column counts from the end of the gutter text, hence the 6. Drawing the operand twice,
          // one pixel apart, makes a link look bold.
          const std::string operand = line.substr(static_cast<size_t>(info.Column + 6), static_cast<size_t>(info.Width));
          const int bold = info.Target >= 16384 ? 1 : 0;
          text(kGutterWidth + 8 * info.Column, y, operand, ink, -1, bold);
          text(kGutterWidth + 8 * info.Column + 1, y, operand, ink, -1, bold);
        }
        if (start == m_.CPU.PC) {
          for (int gy = 0; gy < 8 && y - 1 + gy < h; ++gy) {
            uint32_t* px = dib_.ScanLine32(y - 1 + gy);
            for (int gx = 0; gx < 8 && kGutterWidth + gx < w; ++gx) {
              const uint8_t c = kPCMarkerGlyph[gy][gx];
              if (c != 7) px[kGutterWidth + gx] = (*colours)[c];
            }
          }
        }
      }
      ++row;
      y += kRowHeight;
      if (info.IsJump) {  // code splits after each CALL, JP and JR
        ++row;
        y += kRowHeight;
      }
    }
    address = next;
  }
}

void TCPUView::CentreOn(int32_t address) {
  // Half the row count is taken off as bytes, not lines: with 25 rows, 32768 gives a top of 32756.
  // Setting ViewAddress makes the address an anchor, so a line starts exactly there even if the
  // bytes before it decode differently.
  TopAddress = static_cast<uint16_t>(std::max(0, address - Rows() / 2));
  ViewAddress = CursorAddress = address;
}

void TCPUView::CentreOnPC() { CentreOn(m_.CPU.PC); }

void TCPUView::JumpTo(int32_t address) {
  // It is the address the view was last sent to that is kept, not the cursor, which may have moved
  // since.
  History.push_back(std::to_string(ViewAddress));
  CentreOn(address);
}

void TCPUView::Back() {
  if (History.empty()) return;
  const int32_t address = std::stoi(History.back());
  History.pop_back();
  CentreOn(address);
}

// The search starts below from, so -1 finds the first address row. It stops at LastRow, the last
// row that was given an address.
int32_t TCPUView::NextAddressRow(int from) const {
  for (int r = from + 1; r < static_cast<int>(LineAddrs.size()) && r <= LastRow; ++r)
    if (LineAddrs[static_cast<size_t>(r)] != -1) return r;
  return -1;
}

void TCPUView::Key(ViewKey key) {
  // Half the view in rows, but used below as a number of bytes: a bitmap 200 pixels high moves the
  // top by 12.
  const int half = dib_.Height() / 2 / kRowHeight;
  switch (key) {
    case ViewKey::PageUp:
      CursorAddress = LineAddrs.empty() ? -1 : LineAddrs[0];
      TopAddress = static_cast<uint16_t>(std::max(0, TopAddress - half));
      break;
    case ViewKey::PageDown:
      CursorAddress = LineAddrs.empty() ? -1 : LineAddrs[static_cast<size_t>(LastRow)];
      TopAddress = static_cast<uint16_t>(TopAddress + half);
      break;
    case ViewKey::Down: {
      const int32_t r = NextAddressRow(CursorRow);
      if (r == -1) {
        // No address row below: the instruction after the cursor's, and
        // the view scrolls down until it shows.
        CursorAddress = StepOverTarget();
        TopAddress = static_cast<uint16_t>(std::min(65535, TopAddress + half));
        break;
      }
      CursorAddress = LineAddrs[static_cast<size_t>(r)];
      // Scrolling as soon as the last row is reached leaves rows below the cursor for the next
      // Down.
      if (r >= LastRow) TopAddress = static_cast<uint16_t>(std::min(65535, TopAddress + half));
      break;
    }
    case ViewKey::Up: {
      if (CursorRow <= 0) {
        // One byte back may be the middle of an instruction; PaintView then moves the cursor to
        // the start of the line that holds it.
        CursorAddress = std::max(0, CursorAddress - 1);
        TopAddress = static_cast<uint16_t>(std::max(0, TopAddress - half));
        break;
      }
      int r = CursorRow - 1;
      while (r >= 0 && LineAddrs[static_cast<size_t>(r)] == -1) --r;
      // Only labels or blank rows lie above, so the cursor takes the first address row and the
      // view scrolls up to bring in earlier lines.
      if (r < 0) {
        const int32_t first = NextAddressRow(-1);
        if (first != -1) CursorAddress = LineAddrs[static_cast<size_t>(first)];
        TopAddress = static_cast<uint16_t>(std::max(0, TopAddress - half));
        break;
      }
      CursorAddress = LineAddrs[static_cast<size_t>(r)];
      if (r == 0) TopAddress = static_cast<uint16_t>(std::max(0, TopAddress - half));
      break;
    }
  }
}

void TCPUView::Wheel(bool down) {
  if (down) TopAddress = static_cast<uint16_t>(TopAddress + 10);
  else if (TopAddress > 0) TopAddress = static_cast<uint16_t>(std::max(0, TopAddress - 10));
}

int32_t TCPUView::LinkAt(int x, int y) {
  // Cleared first, so that a mouse which has left a link leaves no old target behind.
  HoverTarget = -1;
  const int row = y / kRowHeight;
  if (row < 0 || row >= static_cast<int>(LineRecs.size()) || LineAddrs[static_cast<size_t>(row)] == -1) return -1;
  const TOperandInfo& info = LineRecs[static_cast<size_t>(row)];
  // With Column 5 and Width 4 the link covers x from 88 to 119.
  if (info.Target != -1 && x >= kGutterWidth + 8 * info.Column && x < kGutterWidth + 8 * (info.Column + info.Width))
    HoverTarget = info.Target;
  return HoverTarget;
}

void TCPUView::Click(int x, int y) {
  if (const int32_t target = LinkAt(x, y); target != -1) {
    JumpTo(target);
    return;
  }
  // The upper bound is held at 0 or more because std::clamp needs a low bound that is not above
  // the high one, and an empty list is only turned away on the next line.
  const int row = std::clamp(y / kRowHeight, 0, std::max(0, static_cast<int>(LineAddrs.size()) - 1));
  if (LineAddrs.empty()) return;
  if (LineAddrs[static_cast<size_t>(row)] != -1) {
    CursorAddress = LineAddrs[static_cast<size_t>(row)];
    return;
  }
  // A label or blank row: the nearest row with an address, away from the cursor.
  const int step = row < CursorRow ? -1 : 1;
  // With the cursor on row 5, a click on blank row 8 looks at 9, 10 and on, and one on row 3 looks
  // at 2, 1 and 0. If no address turns up the cursor stays.
  for (int r = row; r >= 0 && r < static_cast<int>(LineAddrs.size()); r += step) {
    if (LineAddrs[static_cast<size_t>(r)] != -1) {
      CursorAddress = LineAddrs[static_cast<size_t>(r)];
      return;
    }
  }
}

void TCPUView::ToggleBreakpoint() {
  if (CursorAddress < 0 || CursorAddress > 0xFFFF) return;
  uint8_t& b = m_.CPUBreakpoints[static_cast<size_t>(CursorAddress)];
  b = b ? 0 : 1;
  m_.BreakpointsChanged();
}

// The painted rows are preferred, so the target is the start of a line the user can see. Otherwise
// a separate decoder measures the instruction at the cursor; its 16-bit address wraps to 0 after
// $FFFF. A negative cursor gives -1, which StepOver takes as no target.
int32_t TCPUView::StepOverTarget() const {
  if (const int32_t r = NextAddressRow(CursorRow); r != -1) return LineAddrs[static_cast<size_t>(r)];
  if (CursorAddress < 0) return -1;
  TDisassembler d(m_.Memory, symbols_);
  d.RstDataPending = 0;
  auto address = static_cast<uint16_t>(CursorAddress);
  TOperandInfo info;
  d.DisassembleLine(address, info);
  return address;
}

}  // namespace talvoc::debugger
