// The statement profiler: the T-states of every statement of a BASIC run,
// booked at each statement start into a table cell by line and statement.
//
// Only lines 0..9999 (a direct command's 65534 counts as 0) and statements
// 1..255 have cells; any other statement (a line above 9999 loaded from a
// file or POKEd into a program) is never booked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine.h"

namespace talvoc::debugger {

inline constexpr int kProfileLines = 10000;
inline constexpr int kProfileStatementsPerLine = 255;

// One statement of the program as the profiler lists it.
struct TProfileStatement {
  int Line = 0;
  int Statement = 1;
  std::string Text;
};

// Where statements end in program text: before a ":" outside quotes and
// REM, before a carriage return, and before the position after "THEN ".
// The quote and REM flags clear at each line end. The profiler's list and
// the program information's counts both come from this scan.
enum class StatementBreak { Colon, LineEnd, AfterThen };
void ScanStatementBreaks(std::string_view text, const std::function<void(size_t, StatementBreak)>& onBreak);

// Splits program text (the direct command as line 0, then the lines, each
// ended by a carriage return, keywords as token codes or spelled out) into
// statements: at ":" outside quotes and REM, after THEN, at line ends.
std::vector<TProfileStatement> SplitStatements(std::string_view text);

// "3.5 Seconds (175.0 Frames)", "12 Ts", "No timing info available".
std::string ProfileTimeText(uint64_t tstates, uint32_t frameTStates = 69888);

// Listens to the machine's profiling calls (add it to the machine's debug
// hooks).
class TProfiler : public DebugHooks {
 public:
  // The cell of a line and statement, -1 when it has none.
  static int32_t CellOf(int line, int statement);

  uint8_t ProfileRunning = 0;
  int32_t ProfileCurrent = -1;
  uint64_t ProfileTStates = 0;
  std::vector<TProfileStatement> ProfileStatements;

  // The statement list from the text and zeroed counters; the table is
  // made when profiling first starts.
  void StartProfile(std::string_view programText);
  void AddProfileTStates(uint32_t t) { ProfileTStates += t; }
  void AddProfileTStates(Machine&, uint32_t t) override { ProfileTStates += t; }
  // At PC 1B56 (a statement starts) and 1303 (the ROM's HALT after a report).
  void ProfileStatementHook(Machine& m) override;
  uint64_t Cell(int line, int statement) const;
  // The sum of all cells (the T-states booked since StartProfile).
  uint64_t BookedTotal() const;

 private:
  void Book();
  std::vector<uint64_t> table_;
};

// The results window's rows: a shown statement, its T-states and, when the
// total is not 0 and its cell is, its share in percent (rounded half to
// even, at least 1).
struct TProfileRow {
  std::string LineText;  // "10:2"
  std::string Contents;
  uint64_t TStates = 0;
  bool HasValue = false;
  int Percent = 0;
};

struct TProfileResults {
  uint64_t Total = 0;  // the sum, or with relative statistics the maximum
  std::vector<TProfileRow> Rows;
};

TProfileResults ProfileResults(const TProfiler& p, const std::vector<TProfileStatement>& shown, bool relative);

// The profiler's program text: "0 " and the edit line, a carriage return,
// then the listing's text.
std::string ProfileProgramText(Machine& m, std::string_view listingText);

}  // namespace talvoc::debugger
