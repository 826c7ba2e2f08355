#include "basic/variables_area.h"

#include <algorithm>
#include <cctype>

#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/system_variables.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {

constexpr uint8_t kEndMarker = 128;

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string NumberText(const Machine& m, uint32_t address) {
  return FormatSpectrumNumber(SpectrumToFloat(NumberBytesAt(m, address)));
}

std::string BytesText(const Machine& m, uint32_t address, uint32_t length) {
  return std::string(m.Memory.begin() + address, m.Memory.begin() + address + length);
}

// Reads the record at a; false at the end marker or where the area is damaged.
bool ReadRecord(const Machine& m, uint32_t a, uint32_t limit, VariableRecord& v) {
  if (a >= limit) return false;
  const uint8_t first = m.Memory[a];
  if (first == kEndMarker || first < 64) return false;
  const char letter = static_cast<char>((first & 0x1F) + 96);
  v = VariableRecord{};
  v.address = static_cast<uint16_t>(a);
  auto word = [&](uint32_t at) -> uint32_t {
    return at + 1 < limit ? m.Memory[at] | (m.Memory[at + 1] << 8) : 0x10000u;
  };
  switch (first >> 5) {
    case 2:  // string
      v.kind = VarKind::String;
      v.name = {letter, '$'};
      v.data = a + 3;
      v.dataLength = word(a + 1);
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
      while (p < limit) {
        const uint8_t c = m.Memory[p++];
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
      const uint32_t rest = word(a + 1);
      v.length = 3 + rest;
      if (a + 3 >= limit) return false;
      const uint32_t dimCount = m.Memory[a + 3];
      uint32_t p = a + 4;
      for (uint32_t i = 0; i < dimCount && p + 1 < limit; ++i, p += 2) v.dims.push_back(static_cast<uint16_t>(word(p)));
      v.data = p;
      v.dataLength = a + v.length > p ? a + v.length - p : 0;
      if (v.dims.size() != dimCount) return false;
      break;
    }
  }
  return a + v.length <= limit;
}

uint32_t AreaLimit(const Machine& m) {
  const uint32_t vars = m.GetWord(sysvar::VARS);
  const uint32_t eline = m.GetWord(sysvar::E_LINE);
  return eline > vars ? eline : 0x10000u;
}

}  // namespace

std::string NumberBytesAt(const Machine& m, uint32_t address) {
  std::string s(5, '\0');
  for (uint32_t i = 0; i < 5; ++i) s[i] = static_cast<char>(m.Memory[(address + i) & 0xFFFF]);
  return s;
}

std::vector<VariableRecord> VariableRecords(const Machine& m) {
  std::vector<VariableRecord> records;
  const uint32_t limit = AreaLimit(m);
  uint32_t a = m.GetWord(sysvar::VARS);
  VariableRecord v;
  while (ReadRecord(m, a, limit, v)) {
    a += v.length;
    records.push_back(std::move(v));
  }
  return records;
}

std::vector<std::string> ListVariableNames(const Machine& m) {
  std::vector<std::string> names;
  for (const VariableRecord& v : VariableRecords(m)) names.push_back(v.name);
  return names;
}

std::string VariableValueText(const Machine& m, const VariableRecord& v) {
  switch (v.kind) {
    case VarKind::Number:
    case VarKind::LongNumber:
      return NumberText(m, v.data);
    case VarKind::String:
      return "\"" + EscapeSpectrumText(BytesText(m, v.data, v.dataLength)) + "\"";
    case VarKind::NumberArray: {
      std::string text;
      for (uint32_t p = v.data; p + 5 <= v.data + v.dataLength; p += 5) {
        if (!text.empty()) text += ", ";
        text += NumberText(m, p);
      }
      return text;
    }
    case VarKind::CharArray:
      return EscapeSpectrumText("\"" + BytesText(m, v.data, v.dataLength) + "\"");
    case VarKind::ForLoop:
      return NumberText(m, v.data) + " TO " + NumberText(m, v.data + 5) + " STEP " +
             NumberText(m, v.data + 10) + " [" + std::to_string(m.GetWord(static_cast<uint16_t>(v.data + 15))) +
             ":" + std::to_string(m.Memory[v.data + 17]) + "]";
  }
  return {};
}

std::string GetVariableValueText(const Machine& m, std::string_view name) {
  const std::string wanted = ToLower(name);
  for (const VariableRecord& v : VariableRecords(m))
    if (v.name == wanted) return VariableValueText(m, v);
  return "Variable not found";
}

}  // namespace talvoc::basic
