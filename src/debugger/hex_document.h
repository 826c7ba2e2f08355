// The document under the hex grid: its own copy of some bytes, a read-only
// switch, undo up to 1024 changes deep, marks on the bytes changed since
// loading, and a case-folding text search between two offsets. Every change
// (typing, undo) is reported with the offsets it touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace talvoc::debugger {

class THexDocument {
 public:
  static constexpr size_t kUndoDepth = 1024;

  // Loads a copy as a new, unnamed document: no undo, no marks.
  void Load(std::span<const uint8_t> bytes);
  size_t Size() const { return bytes_.size(); }
  uint8_t At(size_t offset) const { return bytes_[offset]; }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  bool Changed(size_t offset) const { return changed_[offset] != 0; }

  bool ReadOnly = false;

  // The user's change of one byte; false (nothing changes) when read-only,
  // out of range or the same value.
  bool SetByte(size_t offset, uint8_t value);
  bool CanUndo() const { return !undo_.empty(); }
  // Takes back the last change; false when there is none.
  bool Undo();

  // The first offset in [from, to) where text stands, letters compared
  // regardless of case.
  std::optional<size_t> Find(std::string_view text, size_t from, size_t to) const;

  // Told the offsets of every change.
  std::function<void(std::span<const size_t>)> OnChange;

 private:
  struct UndoStep {
    size_t offset;
    uint8_t value;
    uint8_t changed;
  };
  void Report(size_t offset);
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> changed_;
  std::deque<UndoStep> undo_;
};

}  // namespace talvoc::debugger
