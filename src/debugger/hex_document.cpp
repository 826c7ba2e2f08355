#include "debugger/hex_document.h"

#include <algorithm>

namespace talvoc::debugger {

namespace {

uint8_t Fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace

void THexDocument::Load(std::span<const uint8_t> bytes) {
  bytes_.assign(bytes.begin(), bytes.end());
  changed_.assign(bytes.size(), 0);
  undo_.clear();
}

void THexDocument::Report(size_t offset) {
  if (OnChange) {
    const size_t offsets[] = {offset};
    OnChange(offsets);
  }
}

bool THexDocument::SetByte(size_t offset, uint8_t value) {
  if (ReadOnly || offset >= bytes_.size() || bytes_[offset] == value) return false;
  if (undo_.size() == kUndoDepth) undo_.pop_front();
  undo_.push_back({offset, bytes_[offset], changed_[offset]});
  bytes_[offset] = value;
  changed_[offset] = 1;
  Report(offset);
  return true;
}

bool THexDocument::Undo() {
  if (undo_.empty()) return false;
  const UndoStep step = undo_.back();
  undo_.pop_back();
  bytes_[step.offset] = step.value;
  changed_[step.offset] = step.changed;
  Report(step.offset);
  return true;
}

std::optional<size_t> THexDocument::Find(std::string_view text, size_t from, size_t to) const {
  to = std::min(to, bytes_.size());
  if (text.empty() || from >= to || to - from < text.size()) return std::nullopt;
  const auto it = std::search(bytes_.begin() + static_cast<long>(from), bytes_.begin() + static_cast<long>(to),
                              text.begin(), text.end(), [](uint8_t a, char b) {
                                return Fold(a) == Fold(static_cast<uint8_t>(b));
                              });
  if (it == bytes_.begin() + static_cast<long>(to)) return std::nullopt;
  return static_cast<size_t>(it - bytes_.begin());
}

}  // namespace talvoc::debugger
