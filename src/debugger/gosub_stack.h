// The GO SUB calls that have not returned, innermost first, as "line:statement"
// rows: kept entry by entry by the traps while the viewer shows them, and
// read from the GO SUB stack in memory when it opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/observers.h"

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

class GosubList {
 public:
  void Push(int line, int statement);
  void Pop();
  void Clear();
  // The 3-byte entries from top - 1 upwards, depth of them; addresses wrap
  // at 64 KB.
  void ReadStackFromMemory(const Machine& m, uint16_t top, uint16_t depth);

  // Innermost first.
  const std::vector<std::string>& Rows() const { return rows_; }
  // "0 Items", "1 Item", "3 Items".
  std::string CountText() const;
  uint64_t Version() const { return version_; }
  // The rows changed (once for every push, pop and reading).
  Observers<> Changed;

 private:
  void Bump() {
    ++version_;
    Changed.Notify();
  }

  std::vector<std::string> rows_;
  uint64_t version_ = 0;
};

// "10:2" split into its line and statement (false when it is not one).
bool SplitGosubRow(const std::string& row, int& line, int& statement);

}  // namespace talvoc::debugger
