// Watches: up to 256 values kept current while a BASIC program runs, each a
// BASIC expression, a variable, a system variable or a byte, word or double
// word of memory. Free slots may lie anywhere; the list order is the slot
// order, and only watches in that order are evaluated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basic/evaluator.h"
#include "basic/rom_number.h"
#include "debugger/basic_breakpoints.h"

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

class DebugLog;

enum WatchKind : uint8_t { wtExpression = 0, wtVariable = 1, wtSysVar = 2, wtMemory = 3 };
enum WatchSize : uint8_t { wsByte = 0, wsWord = 1, wsDWord = 2 };

struct TWatch {
  bool Used = false;
  bool Enabled = false;
  uint8_t WatchType = wtExpression;
  uint8_t SysVarIndex = 0;
  std::string VarName;
  uint16_t Address = 0;
  uint8_t Size = wsByte;
  std::string ResultText;
  std::string Expression;
  bool BreakOnNonZero = false;
};

struct WatchRow {
  int Slot = 0;
  bool Enabled = false;
  std::string Expression;
  std::string Result;
};

// What the properties dialog holds when the user confirms it.
struct WatchFields {
  bool Enabled = true;
  uint8_t WatchType = wtExpression;
  std::string Expression;
  bool BreakOnNonZero = false;
  std::string VarName;
  uint8_t SysVarIndex = 0;
  std::string AddressText;
  uint8_t Size = wsByte;
};

inline constexpr std::string_view kWatchDisabled = "Watch Disabled";
inline constexpr std::string_view kWatchesFull = "All 256 watches are in use.";

class WatchStore {
 public:
  static constexpr int kSlots = 256;

  const TWatch& operator[](int slot) const { return table_[slot]; }
  TWatch& At(int slot) { return table_[slot]; }

  // Takes the lowest free slot (-1 when all 256 are in use). The order is
  // rebuilt by UpdateWatchList.
  int AddWatch(bool enabled, uint8_t type, uint8_t size, uint8_t sysVarIndex, uint16_t address,
               std::string_view expression, std::string_view varName, bool breakOnNonZero);
  void Delete(int slot);
  void DeleteAll();
  void EnableAll(bool enabled);
  void SetExpression(int slot, std::string_view expression);

  // Rebuilds the order from the used slots and returns the rows (results
  // not yet evaluated).
  std::vector<WatchRow> UpdateWatchList();
  const std::vector<uint8_t>& Order() const { return order_; }

  // Evaluates the watches of the order: all enabled ones while the list is
  // shown, else only those that break on non-zero. True when an enabled
  // expression watch breaking on non-zero has a non-zero number. An
  // expression in error is written to log (none: not written).
  bool UpdateWatches(basic::ExpressionEvaluator* evaluator, Machine& m, bool listShown, DebugLog* log);

  // The list's cells of a slot.
  std::string ExpressionCell(int slot) const;
  std::string ResultCell(int slot) const;

  // The properties dialog's Okay: the memory address is checked (a refusal
  // keeps the dialog open), then the slot takes the fields.
  DialogMessage ConfirmProperties(int slot, const WatchFields& fields, basic::ExpressionEvaluator* evaluator,
                                  Machine& m);
  WatchFields FieldsOf(int slot) const;

  // The value text of a memory watch (word and double word wrap at 64 KB).
  static std::string MemoryText(const Machine& m, uint16_t address, uint8_t size);

 private:
  std::array<TWatch, kSlots> table_{};
  std::array<basic::TExpression, kSlots> expressions_{};
  std::vector<uint8_t> order_;
  // Prints the numbers of variable watches, remembering the values it met.
  std::unique_ptr<basic::RomNumberPrinter> printer_;
};

}  // namespace talvoc::debugger
