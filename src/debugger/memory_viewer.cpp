#include "debugger/memory_viewer.h"

#include <algorithm>
#include <charconv>

#include "basic/char_codes.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "basic/variables_area.h"
#include "core/machine.h"

namespace talvoc::debugger {

namespace {

struct GoName {
  const char* name;
  uint16_t address;
  bool own;  // the variable's own address, not the word it holds
};

constexpr GoName kGoNames[] = {
    {"DEFADD", 23563, false}, {"STRMS", 23568, true},   {"CHARS", 23606, false},  {"ERR_SP", 23613, false},
    {"LIST_SP", 23615, false}, {"VARS", 23627, false},  {"DEST", 23629, false},   {"CHANS", 23631, false},
    {"CURCHL", 23633, false}, {"PROG", 23635, false},   {"NXTLIN", 23637, false}, {"DATADD", 23639, false},
    {"E_LINE", 23641, false}, {"K_CUR", 23643, false},  {"CH_ADD", 23645, false}, {"X_PTR", 23647, false},
    {"WORKSP", 23649, false}, {"STKBOT", 23651, false}, {"STKEND", 23653, false}, {"MEM", 23656, false},
    {"T_ADDR", 23668, false}, {"UDG", 23675, false},    {"DF_CC", 23684, false},  {"DF_CCL", 23686, false},
    {"MEMBOT", 23698, true},  {"RAMTOP", 23730, false}, {"P_RAMT", 23732, false},
};


// A decimal integer, or nothing.
std::optional<int32_t> Decimal(std::string_view s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

TMemoryViewer::TMemoryViewer(Machine& m, THexDocument& grid) : m_(m), grid_(grid) {}

void TMemoryViewer::ShowBlock(int32_t start, int32_t length) {
  HexBlockStart = start;
  HexBlockLength = length;
  const size_t n = WholeMemory() ? 65536 : static_cast<size_t>(std::clamp(length, 0, 65536));
  std::vector<uint8_t> copy(n);
  for (size_t i = 0; i < n; ++i) copy[i] = m_.Memory[AddressOf(i)];
  grid_.Load(copy);
  userChanged_.assign(n, 0);
}

bool TMemoryViewer::Writable(size_t cursor) const {
  return !WholeMemory() || AddressOf(cursor) >= kRomEnd;
}

void TMemoryViewer::GridChanged(std::span<const size_t> offsets) {
  if (!WholeMemory()) return;
  bool screen = false;
  for (size_t offset : offsets) {
    const uint16_t address = AddressOf(offset);
    if (offset >= grid_.Size() || address < kRomEnd) continue;
    userChanged_[offset] = 1;
    if (m_.Memory[address] == grid_.At(offset)) continue;
    m_.Memory[address] = grid_.At(offset);
    screen = screen || address < kScreenEnd;
  }
  if (screen && ScreenChanged) ScreenChanged();
}

std::string TMemoryViewer::StatusText(size_t cursor) const {
  const uint16_t address = AddressOf(cursor);
  // At 65535 the word's high byte comes from address 0.
  const uint16_t word = m_.GetWord(address);
  const std::string where = WholeMemory() ? "Address: " + std::to_string(address) : "Position: " + std::to_string(cursor);
  return where + "   Value: " + std::to_string(m_.Memory[address]) + "  Word: " + std::to_string(word);
}

bool TMemoryViewer::Differs(size_t offset) const {
  const uint16_t address = AddressOf(offset);
  return address >= kRomEnd && m_.Memory[address] != grid_.At(offset);
}

bool TMemoryViewer::HasUnstoredChanges() const {
  for (size_t i = 0; i < grid_.Size(); ++i) {
    if (WholeMemory() && !userChanged_[i]) continue;
    if (Differs(i)) return true;
  }
  return false;
}

void TMemoryViewer::StoreChanges() {
  bool screen = false;
  for (size_t i = 0; i < grid_.Size(); ++i) {
    if (WholeMemory() && !userChanged_[i]) continue;
    if (!Differs(i)) continue;
    m_.Memory[AddressOf(i)] = grid_.At(i);
    screen = screen || AddressOf(i) < kScreenEnd;
  }
  if (screen && ScreenChanged) ScreenChanged();
}

int32_t ResolveGoAddress(const Machine& m, std::string_view text) {
  const std::string t = basic::UpperAsciiText(text);
  int32_t address = Decimal(t).value_or(-1);
  if (const size_t colon = t.find(':'); colon != std::string::npos) {
    const int32_t line = Decimal(std::string_view(t).substr(0, colon)).value_or(0);
    const int32_t statement = Decimal(std::string_view(t).substr(colon + 1)).value_or(0);
    address = basic::FindStatementAddress(m, static_cast<uint16_t>(line), statement, m.GetWord(sysvar::PROG));
  }
  const std::span<const uint8_t> area = basic::VariablesArea(m);
  for (const basic::VariableRecord& v : basic::VariableRecords(area)) {
    if (basic::UpperAsciiText(v.name) == t) {
      address = m.GetWord(sysvar::VARS) + static_cast<int32_t>(v.offset);
      break;
    }
  }
  for (const GoName& g : kGoNames) {
    if (t == g.name) address = g.own ? g.address : m.GetWord(g.address);
  }
  return address;
}

std::vector<std::string> GoListEntries(const Machine& m) {
  std::vector<std::string> entries = {"- System Variables"};
  for (const GoName& g : kGoNames) entries.emplace_back(g.name);
  const std::vector<basic::VariableRecord> vars = basic::VariableRecords(basic::VariablesArea(m));
  if (!vars.empty()) {
    entries.emplace_back("- Variables");
    for (const basic::VariableRecord& v : vars) entries.push_back(basic::UpperAsciiText(v.name));
  }
  return entries;
}

std::optional<size_t> FindWrapping(const THexDocument& grid, std::string_view text, size_t cursor) {
  if (text.empty()) return std::nullopt;
  if (auto at = grid.Find(text, cursor + 1, grid.Size())) return at;
  // Wrapped: from the start up to the byte before the cursor.
  return grid.Find(text, 0, std::min(cursor + text.size() - 1, grid.Size()));
}

}  // namespace talvoc::debugger
