/*
 * Decodes the variables area into records and turns their contents into names and display text.
 * ReadRecord works out one record's kind, name and length, and VariableRecords adds that length to
 * reach the next one. A record holds offsets and not the value itself, so its text has to be taken
 * from the same area the walk used. GetVariableValueText joins the steps: it takes the area from
 * the machine, finds the first matching record and formats it by kind.
 */
#include "basic/variables_area.h"

#include <algorithm>
#include <cctype>

#include "basic/char_codes.h"
#include "basic/rom_number.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {


std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Falls back to the plain conversion both when there is no printer and when the printer returns an
// empty text.
std::string NumberText(std::span<const uint8_t> area, uint32_t offset, RomNumberPrinter* printer) {
  const std::string bytes = NumberBytesAt(area, offset);
  if (printer) {
    std::string text = printer->Print(bytes);
    if (!text.empty()) return text;
  }
  return FormatSpectrumNumber(SpectrumToFloat(bytes));
}

// Does no range check of its own: offset and length must come from a record that passed
// ReadRecord's last test.
std::string BytesText(std::span<const uint8_t> area, uint32_t offset, uint32_t length) {
  return std::string(area.begin() + offset, area.begin() + offset + length);
}

// Reads the record at a; false at the end marker or where the area is damaged.
bool ReadRecord(std::span<const uint8_t> area, uint32_t a, VariableRecord& v) {
  const uint32_t limit = static_cast<uint32_t>(area.size());
  if (a >= limit) return false;
  const uint8_t first = area[a];
  // The end marker has to be caught here, since 128 >> 5 is 4 and the switch below would take it
  // for an array of numbers.
  if (first == kEndMarker || first < 64) return false;
  const char letter = static_cast<char>((first & 0x1F) + 96);
  v = VariableRecord{};
  v.offset = a;
  auto word = [&](uint32_t at) -> uint32_t {
    // A length word cut off by the end of the area gives 10000h, more than two bytes can hold, so
    // the record fails the final length test in an area of up to 64K.
    return at + 1 < limit ? area[at] | (area[at + 1] << 8) : 0x10000u;
  };
  switch (first >> 5) {
    case 2:  // string
      v.kind = VarKind::String;
      v.name = {letter, '$'};
      v.data = a + 3;
      v.dataLength = word(a + 1);
      // The three bytes are the first byte and the length word: a string of 2 characters makes a
      // record of 5.
      v.length = 3 + v.dataLength;
      break;
    case 3:
      v.kind = VarKind::Number;
      v.name = {letter};
      v.data = a + 1;
      v.dataLength = 5;
      v.length = 6;
      break;
    case 5: {
      v.kind = VarKind::LongNumber;
      v.name = {letter};
      uint32_t p = a + 1;
      // If the area ends before a byte with bit 7 set, p stops at limit and the 5 value bytes push
      // the length past it, so the record is refused. A three-letter name leaves p at a + 3 and
      // gives a length of 8.
      while (p < limit) {
        const uint8_t c = area[p++];
        v.name.push_back(static_cast<char>(c & 0x7F));
        if (c & 0x80) break;
      }
      v.name = ToLower(v.name);
      v.data = p;
      v.dataLength = 5;
      v.length = p + 5 - a;
      break;
    }
    case 7:
      v.kind = VarKind::ForLoop;
      v.name = {letter};
      v.data = a + 1;
      v.dataLength = 18;
      v.length = 19;
      break;
    default: {  // 4 and 6: arrays
      const bool chars = (first >> 5) == 6;
      v.kind = chars ? VarKind::CharArray : VarKind::NumberArray;
      v.name = chars ? std::string{letter, '$'} : std::string{letter};
      // The stored word counts the bytes after itself. A 2 by 3 array of numbers stores 1 + 4 + 30
      // = 35, so the record is 38 bytes long, p ends at a + 8 and 30 bytes of elements remain.
      v.length = 3 + word(a + 1);
      if (a + 3 >= limit) return false;
      const uint32_t dimCount = area[a + 3];
      uint32_t p = a + 4;
      for (uint32_t i = 0; i < dimCount && p + 1 < limit; ++i, p += 2)
        v.dims.push_back(static_cast<uint16_t>(word(p)));
      if (v.dims.size() != dimCount) return false;
      v.data = p;
      // A stored length too short to cover the dimension sizes gives no data, where the unsigned
      // subtraction would wrap to a huge count.
      v.dataLength = a + v.length > p ? a + v.length - p : 0;
      break;
    }
  }
  // Readers of a record rely on this test to stay inside the area.
  return a + v.length <= limit;
}

}  // namespace

// Bytes past the end of the area stay zero, so the result is 5 bytes long in either case.
std::string NumberBytesAt(std::span<const uint8_t> area, uint32_t offset) {
  std::string s(5, '\0');
  for (uint32_t i = 0; i < 5 && offset + i < area.size(); ++i) s[i] = static_cast<char>(area[offset + i]);
  return s;
}

std::vector<VariableRecord> VariableRecords(std::span<const uint8_t> area) {
  std::vector<VariableRecord> records;
  VariableRecord v;
  // ReadRecord starts each record afresh, so dims of an earlier array do not carry over into the
  // next record. A record's length is at least 3, so the walk moves on.
  for (uint32_t a = 0; ReadRecord(area, a, v); a += v.length) records.push_back(v);
  return records;
}

std::span<const uint8_t> VariablesArea(const Machine& m) {
  const uint32_t vars = m.GetWord(sysvar::VARS);
  const uint32_t eline = m.GetWord(sysvar::E_LINE);
  // With E_LINE not above VARS the area runs to the top of memory. After ResetMachine VARS is
  // FFFFh, which leaves one byte, too short for a record.
  const uint32_t end = eline > vars ? eline : 0x10000u;
  return std::span(m.Memory.data() + vars, end - vars);
}

std::vector<std::string> ListVariableNames(const Machine& m) {
  std::vector<std::string> names;
  for (const VariableRecord& v : VariableRecords(VariablesArea(m))) names.push_back(v.name);
  return names;
}

std::string VariableValueText(std::span<const uint8_t> area, const VariableRecord& v,
                              RomNumberPrinter* printer) {
  switch (v.kind) {
    case VarKind::Number:
    case VarKind::LongNumber:
      return NumberText(area, v.data, printer);
    case VarKind::String:
      return "\"" + EscapeSpectrumText(BytesText(area, v.data, v.dataLength)) + "\"";
    case VarKind::NumberArray: {
      std::string text;
      // Stops before an incomplete last element: 12 bytes of data show two numbers.
      for (uint32_t p = v.data; p + 5 <= v.data + v.dataLength; p += 5) {
        if (!text.empty()) text += ", ";
        text += NumberText(area, p, printer);
      }
      return text;
    }
    case VarKind::CharArray:
      return EscapeSpectrumText("\"" + BytesText(area, v.data, v.dataLength) + "\"");
    case VarKind::ForLoop:
      // The 18 data bytes are three numbers at 0, 5 and 10, the line at 15 (low byte first) and
      // the statement at 17. Bytes 20, 0, 2 there show as [20:2].
      return NumberText(area, v.data, printer) + " TO " + NumberText(area, v.data + 5, printer) + " STEP " +
             NumberText(area, v.data + 10, printer) + " [" +
             std::to_string(area[v.data + 15] | (area[v.data + 16] << 8)) + ":" +
             std::to_string(area[v.data + 17]) + "]";
  }
  return {};
}

std::string GetVariableValueText(const Machine& m, std::string_view name, RomNumberPrinter* printer) {
  const std::span<const uint8_t> area = VariablesArea(m);
  const std::string wanted = ToLower(name);
  for (const VariableRecord& v : VariableRecords(area)) {
    // The "$" keeps a$ apart from a, but a number, an array of numbers and a FOR variable of the
    // same letter share one name, and the first in the area wins.
    if (v.name != wanted) continue;
    if (v.kind == VarKind::String || v.kind == VarKind::CharArray) return VariableValueText(area, v);
    // Numbers as the machine's own ROM prints them.
    if (printer) return VariableValueText(area, v, printer);
    // This printer lives for one call, so a caller that shows many values should pass its own.
    RomNumberPrinter own(m.Rom48Image);
    return VariableValueText(area, v, &own);
  }
  return "Variable not found";
}

}  // namespace talvoc::basic
