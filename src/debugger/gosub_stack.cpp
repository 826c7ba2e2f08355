#include "debugger/gosub_stack.h"

#include "core/machine.h"

namespace talvoc::debugger {

void GosubList::Push(int line, int statement) {
  rows_.insert(rows_.begin(), std::to_string(line) + ":" + std::to_string(statement));
  Bump();
}

void GosubList::Pop() {
  if (!rows_.empty()) rows_.erase(rows_.begin());
  Bump();
}

void GosubList::Clear() {
  rows_.clear();
  Bump();
}

void GosubList::ReadStackFromMemory(const Machine& m, uint16_t top, uint16_t depth) {
  rows_.clear();
  rows_.reserve(depth);
  for (uint32_t i = 0; i < depth; ++i) {
    const auto at = static_cast<uint16_t>(top - 1 + 3 * i);
    const uint16_t line = m.GetWord(at);
    const uint8_t statement = m.Memory[static_cast<uint16_t>(at + 2)];
    rows_.push_back(std::to_string(line) + ":" + std::to_string(statement - 1));
  }
  Bump();
}

std::string GosubList::CountText() const {
  if (rows_.size() == 1) return "1 Item";
  return std::to_string(rows_.size()) + " Items";
}

bool SplitGosubRow(const std::string& row, int& line, int& statement) {
  const size_t colon = row.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= row.size()) return false;
  try {
    line = std::stoi(row.substr(0, colon));
    statement = std::stoi(row.substr(colon + 1));
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace talvoc::debugger
