// BASIC breakpoints: 255 slots, each at a line and statement, with a
// condition, a pass count and a log text; and the map from a line (0-9999)
// and statement (0-255) to the slot there, which the statement trap and the
// listing's glyphs consult. Used slots stay contiguous from slot 1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/evaluator.h"

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

class DebugLog;

struct TBreakpoint {
  bool Break = false;
  bool Used = false;
  bool Enabled = false;
  bool LogAsExpression = false;
  int32_t PassCount = 0;
  int32_t Line = 0;       // 1-9999; 0 while an added breakpoint awaits its dialog
  int32_t Statement = 0;  // 1-128 from the dialog
  std::string LogText;
  std::string Condition;
};

// One row of the Breakpoints list.
struct BreakpointRow {
  int Slot = 0;
  bool Enabled = false;
  std::string Line;  // "10:2"
  std::string Source;
  std::string Condition;
  std::string Count;
};

// What the properties dialog holds when the user confirms it.
struct BreakpointFields {
  bool Enabled = true;
  bool Break = true;
  bool LogAsExpression = false;
  std::string LineText;
  std::string StatementText;
  std::string Condition;
  std::string LogText;
};

// A refusal of the dialog: the message box's text and caption.
struct DialogMessage {
  std::string Text;
  std::string Caption;
  bool Refused() const { return !Text.empty(); }
};

inline constexpr std::string_view kLineRangeMessage = "Line Numbers must be integer between 1 and 9999 inclusive.";
inline constexpr std::string_view kLineRangeCaption = "Line Number error";
inline constexpr std::string_view kStatementRangeMessage =
    "Statement Numbers must be integer between 1 and 128 inclusive.";
inline constexpr std::string_view kStatementRangeCaption = "Statement error";
inline constexpr std::string_view kBreakpointsFull = "All 255 breakpoints are in use.";

class BreakpointStore {
 public:
  static constexpr int kSlots = 256;
  static constexpr int kMapLines = 10000;
  static constexpr int kMapStatements = 256;

  BreakpointStore();

  const TBreakpoint& operator[](int slot) const { return table_[slot]; }
  TBreakpoint& At(int slot) { return table_[slot]; }
  int UsedCount() const;

  // The slot at a line and statement; 0 for none and outside the map.
  uint8_t SlotAt(int line, int statement) const;
  // 0 none, 1 enabled, 2 disabled (the listing's glyph).
  int State(int line, int statement) const;

  // Takes the first free slot 1-255 (-1 when all are in use); the map is the
  // caller's.
  int AddBreakpoint(bool enabled, int line, int statement, std::string_view condition);
  // Adds a breakpoint at an empty statement (the new slot) or deletes the one
  // there (-1). A full table or a line outside the map changes nothing (-1).
  int ToggleBreakpoint(int line, int statement);
  // Deletes the breakpoint of a slot; the later ones move down a slot.
  void DeleteSlot(int slot);
  // Frees every slot and clears the whole map.
  void DeleteAll();
  void EnableAll(bool enabled);
  // Places a slot at a line and statement (its map cell follows).
  void PlaceSlot(int slot, int line, int statement);
  // Frees a slot that an Add made and its dialog cancelled.
  void FreeSlot(int slot);
  void SetCondition(int slot, std::string_view condition);

  // The hit test of the statement trap: counts, logs, and says whether to
  // stop. Unused and disabled slots do nothing.
  bool CheckBreakpoint(basic::ExpressionEvaluator* evaluator, Machine& m, int slot, DebugLog& log);

  // The rows of the list, in slot order; a breakpoint whose statement text
  // is empty (the line is gone) has none.
  std::vector<BreakpointRow> Rows(const std::function<std::string(int, int)>& statementText) const;
  BreakpointRow RowOf(int slot, std::string source) const;

  // The dialog's checks. Enter in a number box: the text must be a plain
  // decimal number in range. Okay: the boxes are BASIC expressions; a valid
  // result is stored into the slot (with its map cell), or the refusal.
  static DialogMessage CheckPlainLine(std::string_view text);
  static DialogMessage CheckPlainStatement(std::string_view text);
  DialogMessage ConfirmProperties(int slot, const BreakpointFields& fields,
                                  basic::ExpressionEvaluator* evaluator, Machine& m);
  BreakpointFields FieldsOf(int slot) const;

  // "    10:2 " for line 10 statement 2: right-aligned in 9 characters.
  static std::string LogPrefix(int line, int statement);

 private:
  // Writes the map cell of a line and statement (inside the map); the map
  // is made with the first breakpoint placed: a program that never sets
  // one keeps its 2.5 MB unmade.
  void SetCell(int line, int statement, uint8_t slot);
  static bool InMap(int line, int statement) {
    return line >= 0 && line < kMapLines && statement >= 0 && statement < kMapStatements;
  }

  std::array<TBreakpoint, kSlots> table_{};
  std::array<basic::TExpression, kSlots> conditions_{};
  std::vector<uint8_t> map_;  // slot by line * kMapStatements + statement; empty: no slot placed yet
};

}  // namespace talvoc::debugger
