/*
 * Reads and edits the BASIC program where it lies in the machine's memory, with its bounds taken
 * from the system variables. ReadLineRecord decodes one line, and the searching, counting and
 * scanning functions go from the end of one record to the next. Edits pass through
 * ReplaceProgramBytes, which has MakeRoom shift the memory above and adjust the system pointers
 * before the new bytes are copied in. A record holds addresses and not bytes, so records read
 * before an edit may no longer fit afterwards. A few helpers work on listing text or raw bytes
 * instead.
 */
#include "basic/program_area.h"

#include <algorithm>
#include <cstring>

#include "basic/char_codes.h"
#include "basic/crc32.h"
#include "basic/keywords.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {

constexpr uint8_t kColon = ':';

// The ROM keeps this many bytes free between the calculator stack and the
// machine stack (TEST-ROOM).
constexpr uint32_t kStackMargin = 80;

// A line number's high byte is below 40h; every variable's first byte, and
// the variables' end marker 80h, are at or above it.
constexpr uint8_t kFirstVariableByte = 0x40;

uint16_t Prog(const Machine& m) { return m.GetWord(sysvar::PROG); }
uint16_t Vars(const Machine& m) { return m.GetWord(sysvar::VARS); }

// The program and variables area: memory up to the variables' end marker,
// which stands just before E_LINE (at least up to VARS).
std::span<const uint8_t> LineArea(const Machine& m) {
  // The span starts at address 0, so an index into it is also a memory address. The test for zero
  // keeps E_LINE - 1 from wrapping round to a huge end.
  const uint32_t eline = m.GetWord(sysvar::E_LINE);
  const uint32_t end = std::max<uint32_t>(Vars(m), eline > 0 ? eline - 1 : 0);
  return std::span(m.Memory.data(), end);
}

// Calls f(record) for each line from PROG until f returns false.
template <class F>
void ForEachLine(const Machine& m, F&& f) {
  // The bounds are read once, before the first call, so f must not move the program.
  // DeleteProgramLines runs its own loop for that reason.
  const std::span<const uint8_t> area = LineArea(m);
  const uint32_t vars = Vars(m);
  LineRecord r;
  for (uint32_t a = Prog(m); ReadLineRecord(area, a, vars, r); a = r.end())
    if (!f(r)) return;
}

}  // namespace

std::string LineRecordBytes(uint16_t number, std::string_view body) {
  std::string record;
  record.reserve(4 + body.size());
  record += {static_cast<char>(number >> 8), static_cast<char>(number & 0xFF),
             static_cast<char>(body.size() & 0xFF), static_cast<char>((body.size() >> 8) & 0xFF)};
  record += body;
  return record;
}

bool ReadLineRecord(std::span<const uint8_t> area, uint32_t offset, uint32_t vars, LineRecord& out) {
  const uint32_t size = static_cast<uint32_t>(area.size());
  // The order of the two tests matters, since size - offset would wrap if offset were past the
  // end. Below VARS whatever follows is read as a line; from VARS on, the first byte decides
  // whether it is a line or a variable.
  if (offset >= size || size - offset < 4) return false;
  if (offset >= vars && area[offset] >= kFirstVariableByte) return false;
  out.address = static_cast<uint16_t>(offset);
  out.number = static_cast<uint16_t>((area[offset] << 8) | area[offset + 1]);
  out.length = static_cast<uint16_t>(area[offset + 2] | (area[offset + 3] << 8));
  // Where the length field puts the line's 13, when a 13 stands there.
  const uint32_t lengthEnd = offset + 3u + out.length;
  // With the record at 100 and a length of 5, the body is 104 to 108 and its 13 should be at 108,
  // which is offset + 3 + length. The length is only a hint, used inside strings and REMs;
  // elsewhere the first 13 ends the line.
  const bool lengthEndsLine = out.length > 0 && lengthEnd < size && area[lengthEnd] == kEndOfLine;
  bool inQuote = false, afterRem = false;
  for (uint32_t p = offset + 4; p < size; ++p) {
    uint8_t c = area[p];
    if (c == kHiddenNumber) {  // as the ROM's NUMBER: the byte after the six is looked at next
      // In a REM or a string a 14 is data (LD C,n in machine code): when the
      // length field's 13 falls in the five bytes after it, the line ends there.
      if ((inQuote || afterRem) && lengthEndsLine && p < lengthEnd && lengthEnd < p + 6) {
        out.bodyEnd = lengthEnd;
        out.closed = true;
        return true;
      }
      // For a 14 at 200 the number fills 201 to 205, and the byte at 206 is examined in this same
      // pass.
      p += 6;
      if (p >= size) break;
      c = area[p];
    }
    if (c == kEndOfLine) {
      if ((inQuote || afterRem) && lengthEndsLine && p < lengthEnd) continue;
      out.bodyEnd = p;
      out.closed = true;
      return true;
    }
    if (c == kQuote) inQuote = !inQuote;
    else if (c == TokRem && !inQuote) afterRem = true;
  }
  // No 13 was found, so the body runs to the end of the area. The record still counts as a line,
  // and closed tells the caller.
  out.bodyEnd = size;
  out.closed = false;
  return true;
}

bool ReadLineRecord(const Machine& m, uint32_t address, LineRecord& out) {
  return ReadLineRecord(LineArea(m), address, Vars(m), out);
}

std::vector<LineRecord> ProgramLines(std::span<const uint8_t> area, uint32_t start, uint32_t vars) {
  std::vector<LineRecord> lines;
  LineRecord r;
  for (uint32_t a = start; ReadLineRecord(area, a, vars, r); a = r.end()) lines.push_back(r);
  return lines;
}

std::vector<LineRecord> ProgramLines(const Machine& m) {
  return ProgramLines(LineArea(m), Prog(m), Vars(m));
}

uint32_t ProgramEnd(const Machine& m) {
  uint32_t end = Vars(m);
  ForEachLine(m, [&](const LineRecord& r) {
    end = std::max(end, r.end());
    return true;
  });
  return end;
}

bool ReplaceProgramBytes(Machine& m, uint32_t from, uint32_t to, std::string_view bytes) {
  if (from > to || to > 0xFFFF) return false;
  const uint16_t prog = Prog(m);
  const uint16_t vars = Vars(m);
  const int32_t distance = static_cast<int32_t>(bytes.size()) - static_cast<int32_t>(to - from);
  // The tail has to move before the copy, or longer new text would overwrite it. Replacing 10
  // bytes by 14 gives a distance of 4. MakeRoom makes its checks before it writes, so a false
  // result leaves memory unchanged.
  if (distance != 0 && !MakeRoom(m, static_cast<uint16_t>(to), distance)) return false;
  if (!bytes.empty()) std::memcpy(m.Memory.data() + from, bytes.data(), bytes.size());
  // MakeRoom also moves pointers equal to its address, so an insertion at the very start of the
  // program could carry PROG along; the saved value is put back.
  m.PutWord(sysvar::PROG, prog);
  // A VARS inside or before the replaced bytes (a line ran past it): the
  // variables now start after the new bytes.
  if (vars <= to) m.PutWord(sysvar::VARS, static_cast<uint16_t>(from + bytes.size()));
  return true;
}

int32_t FindLineAddress(const Machine& m, uint16_t n) {
  if (n == 65535) return Prog(m);
  // Past the last line: where that line ends (a line may run past VARS).
  int32_t result = -static_cast<int32_t>(Vars(m));
  ForEachLine(m, [&](const LineRecord& r) {
    result = -static_cast<int32_t>(std::max<uint32_t>(Vars(m), r.end()));
    if (r.number < n) return true;
    result = r.number == n ? r.address : -static_cast<int32_t>(r.address);
    return false;
  });
  return result;
}

uint16_t FindStatementAddress(const Machine& m, uint16_t n, int s, uint16_t fallback) {
  LineRecord found;
  bool any = false;
  bool first = true;
  ForEachLine(m, [&](const LineRecord& r) {
    if (first && n == 65535) n = r.number;
    first = false;
    if (r.number < n) return true;
    found = r;
    any = true;
    return false;
  });
  if (!any) return fallback;
  // If line n is missing, the next higher line is returned from its start and the statement number
  // is ignored.
  if (found.number != n || s <= 1) return found.address;

  int separators = 0;
  bool inQuote = false;
  for (uint32_t a = found.body(); a < found.bodyEnd; ++a) {
    const uint8_t c = m.Memory[a];
    if (c == kQuote) {
      inQuote = !inQuote;
    } else if (!inQuote) {
      // Statement s begins after separator s - 1. In IF a THEN PRINT 1: STOP, statement 3 follows
      // the colon, because THEN counts as the first separator. The five bytes of a hidden number
      // are skipped, as one of them may equal a colon or a token.
      if (c == kHiddenNumber) {
        a += 5;
      } else if (c == TokRem) {
        break;
      } else if (c == kColon || c == TokThen) {
        if (++separators == s - 1) return static_cast<uint16_t>(a + 1);
      }
    }
  }
  return found.address;
}

bool HasRoomFor(const Machine& m, uint32_t distance) {
  const uint32_t newEnd = m.GetWord(sysvar::STKEND) + distance;
  if (newEnd > 0xFFFF) return false;
  // A stack pointer of 0 stands for the top of memory, as the first push wraps round to 65535.
  const uint32_t sp = m.CPU.SP == 0 ? 0x10000u : m.CPU.SP;
  return newEnd + kStackMargin < sp;
}

// Moves the bytes from "from" up to and including STKEND's address, then every listed pointer at
// or above pointerMin. All the checks come before the first write. STKEND is read into a local
// first, because it may itself be among the pointers that change.
bool MoveAreaAndPointers(Machine& m, uint16_t from, int32_t distance, uint32_t pointerMin) {
  const uint32_t stkend = m.GetWord(sysvar::STKEND);
  if (from > stkend + 1) return false;
  if (distance > 0 && !HasRoomFor(m, static_cast<uint32_t>(distance))) return false;
  if (distance < 0 && static_cast<int32_t>(from) + distance < 0) return false;
  const size_t count = stkend + 1 - from;
  const uint32_t to = static_cast<uint32_t>(static_cast<int32_t>(from) + distance);
  if (to + count > m.Memory.size()) return false;
  std::memmove(m.Memory.data() + to, m.Memory.data() + from, count);
  for (int i = 0; i < sysvar::kPointerCount; ++i) {
    const uint16_t var = static_cast<uint16_t>(sysvar::VARS + 2 * i);
    const uint16_t value = m.GetWord(var);
    if (value >= pointerMin) m.PutWord(var, static_cast<uint16_t>(value + distance));
  }
  return true;
}

bool MakeRoom(Machine& m, uint16_t at, int32_t distance) {
  return MoveAreaAndPointers(m, at, distance, at);
}

void DeleteProgramLines(Machine& m, std::span<const int> lines) {
  // The sorted copy lets the list and the program be walked side by side. The record is read
  // afresh on each pass because a deletion changes the bounds. Numbers that have no line are
  // skipped once a higher line turns up.
  std::vector<int> todo(lines.begin(), lines.end());
  std::sort(todo.begin(), todo.end());
  size_t next = 0;
  uint32_t a = Prog(m);
  LineRecord r;
  while (next < todo.size() && ReadLineRecord(m, a, r)) {
    const int t = todo[next];
    if (r.number == t) {
      ReplaceProgramBytes(m, r.address, r.end(), {});
      ++next;  // the next record has moved to a
    } else if (r.number < t) {
      a = r.end();
    } else {
      while (next < todo.size() && todo[next] < r.number) ++next;
    }
  }
}

std::string DeleteListingLines(std::string_view listing, std::span<const int> lines) {
  if (listing.empty()) return {};
  std::vector<int> todo(lines.begin(), lines.end());
  std::sort(todo.begin(), todo.end());
  std::string out;
  out.reserve(listing.size());
  size_t next = 0;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t eol = listing.find('\r', pos);
    if (eol == std::string_view::npos) eol = listing.size();
    size_t end = eol;
    while (end < listing.size() && listing[end] == '\r') ++end;

    bool cut = false;
    if (next < todo.size()) {
      // The line number is the first run of digits, whatever stands before it. Each entry in the
      // list cuts one line at most, together with all the carriage returns after it. The limit on
      // n stops a long run of digits from overflowing.
      size_t d = pos;
      while (d < eol && (listing[d] < '0' || listing[d] > '9')) ++d;
      if (d < eol) {
        long n = 0;
        while (d < eol && listing[d] >= '0' && listing[d] <= '9' && n < 1000000)
          n = n * 10 + (listing[d++] - '0');
        while (next < todo.size() && todo[next] < n) ++next;
        if (next < todo.size() && todo[next] == n) {
          cut = true;
          ++next;
        }
      }
    }
    if (!cut) out.append(listing.substr(pos, end - pos));
    pos = end;
  }
  if (out.empty() || out.back() != '\r') out.push_back('\r');
  return out;
}

std::vector<int> ParseLineList(std::string_view list) {
  std::vector<int> lines;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t eol = list.find('\r', pos);
    if (eol == std::string_view::npos) eol = list.size();
    long n = 0;
    bool digits = false;
    for (size_t i = pos; i < eol; ++i) {
      const char c = list[i];
      if (c < '0' || c > '9') break;
      digits = true;
      // Digits past the limit are still stepped over but no longer added, so n cannot overflow. A
      // line that does not start with a digit adds nothing to the list.
      if (n < 1000000) n = n * 10 + (c - '0');
    }
    if (digits) lines.push_back(static_cast<int>(n));
    pos = eol + 1;
  }
  return lines;
}

uint32_t ProgramChecksum(const Machine& m) { return ProgramChecksum(std::span(m.Memory)); }

uint32_t ProgramChecksum(std::span<const uint8_t, 0x10000> memory) {
  const uint16_t prog = GetWord(memory.data() + sysvar::PROG);
  const uint16_t vars = GetWord(memory.data() + sysvar::VARS);
  return LinesChecksum(memory.subspan(prog, vars > prog ? vars - prog : 0));
}

uint32_t LinesChecksum(std::span<const uint8_t> lines) {
  const size_t length = lines.size();
  // The length's low 16 bits are fed in after the data, low byte first, and the result is then
  // inverted.
  uint32_t reg = Crc32Update(0xFFFFFFFFu, lines);
  const uint8_t len[2] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  return ~Crc32Update(reg, std::span<const uint8_t>(len, 2));
}

int CountProgramLines(const Machine& m) {
  int count = 0;
  ForEachLine(m, [&](const LineRecord&) {
    ++count;
    return true;
  });
  return count;
}

ProgramModes ScanProgramFor128K(Machine& m) {
  ProgramModes modes;
  ForEachLine(m, [&](const LineRecord& r) {
    bool inQuote = false;
    bool afterRem = false;
    const uint32_t end = r.bodyEnd;
    for (uint32_t a = r.body(); a < end; ++a) {
      const uint8_t c = m.Memory[a];
      if (c == kQuote) {
        inQuote = !inQuote;
        continue;
      }
      if (afterRem) continue;
      if (inQuote) {
        // The same codes mean opposite things by place: as keywords they call for 128K mode,
        // inside a string they mark the program as 48K only. Text after REM is passed over before
        // this test.
        if (c == TokSpectrum || c == TokPlay) modes.Program48KOnly = true;
        continue;
      }
      switch (c) {
        case kHiddenNumber:
          a += 5;
          break;
        case TokRem:
          afterRem = true;
          break;
        case TokSpectrum:
        case TokPlay:
          modes.Is128KMode = true;
          break;
        case 207:  // CAT
        case 210:  // ERASE
        case 213:  // MERGE
        case 214:  // VERIFY
        case 239:  // LOAD
        case 248:  // SAVE
          // Only the first byte above a blank matters: SAVE !"x" calls for 128K mode, SAVE "x"
          // does not.
          for (uint32_t b = a + 1; b < end; ++b) {
            if (m.Memory[b] < 33) continue;
            if (m.Memory[b] == '!') modes.Is128KMode = true;
            break;
          }
          break;
        default:
          break;
      }
    }
    return true;
  });
  m.Is128KMode = modes.Is128KMode;
  m.Program48KOnly = modes.Program48KOnly;
  return modes;
}

std::string MemoryToString(const Machine& m, uint16_t address, size_t count) {
  // The address is cut to 16 bits for each byte, so a read past 65535 goes on from 0.
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i)
    s[i] = static_cast<char>(m.Memory[static_cast<uint16_t>(address + i)]);
  return s;
}

bool IsEditMode(const Machine& m) { return (m.Memory[sysvar::FLAGX] & 0x20) == 0; }

bool IsLowerScreenActive(const Machine& m) { return (m.Memory[sysvar::TV_FLAG] & 0x01) != 0; }

}  // namespace talvoc::basic
