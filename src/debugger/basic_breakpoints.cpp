/*
 * Keeps breakpoints in a slot table, with a map from line and statement to slot number so that a
 * lookup takes one step. The parsed conditions lie in a second array with the same slot numbers,
 * so moving a slot or changing its condition must touch both. AddBreakpoint starts at slot 1
 * because a map cell of 0 means none. A breakpoint enters the map through ToggleBreakpoint, or
 * through ConfirmProperties, which calls PlaceSlot; CheckBreakpoint then counts and logs its
 * passes.
 */
#include "debugger/basic_breakpoints.h"

#include <cmath>

#include "debugger/debug_log.h"
#include "ide/window_helpers.h"

namespace talvoc::debugger {

BreakpointStore::BreakpointStore() = default;

void BreakpointStore::SetCell(int line, int statement, uint8_t slot) {
  if (map_.empty()) {
    // Clearing a cell of a map not yet made has nothing to do, so it does not cause the
    // allocation.
    if (slot == 0) return;
    map_.assign(static_cast<size_t>(kMapLines) * kMapStatements, 0);
  }
  map_[static_cast<size_t>(line) * kMapStatements + statement] = slot;
}

int BreakpointStore::UsedCount() const {
  int n = 0;
  for (int s = 1; s < kSlots; ++s) n += table_[s].Used ? 1 : 0;
  return n;
}

uint8_t BreakpointStore::SlotAt(int line, int statement) const {
  if (!InMap(line, statement) || map_.empty()) return 0;
  return map_[static_cast<size_t>(line) * kMapStatements + statement];
}

int BreakpointStore::State(int line, int statement) const {
  const uint8_t slot = SlotAt(line, statement);
  if (!slot || !table_[slot].Used) return 0;
  return table_[slot].Enabled ? 1 : 2;
}

int BreakpointStore::AddBreakpoint(bool enabled, int line, int statement, std::string_view condition) {
  for (int s = 1; s < kSlots; ++s) {
    if (table_[s].Used) continue;
    TBreakpoint& b = table_[s];
    // FreeSlot and DeleteAll only drop Used, so a reused slot still holds its old fields; the
    // reset keeps an old PassCount or LogText from returning.
    b = TBreakpoint{};
    b.Used = true;
    b.Break = true;
    b.Enabled = enabled;
    b.Line = line;
    b.Statement = statement;
    b.Condition = condition;
    conditions_[s].SetText(condition);
    return s;
  }
  return -1;
}

int BreakpointStore::ToggleBreakpoint(int line, int statement) {
  if (!InMap(line, statement)) return -1;
  const uint8_t slot = SlotAt(line, statement);
  if (slot && table_[slot].Used) {
    DeleteSlot(slot);
    return -1;
  }
  SetCell(line, statement, 0);  // a cell left by a freed slot
  const int added = AddBreakpoint(true, line, statement, {});
  // The test matters when the table is full: -1 cast to uint8_t would be 255, a valid slot number.
  if (added > 0) SetCell(line, statement, static_cast<uint8_t>(added));
  return added;
}

// Closes the gap so that used slots stay contiguous: deleting slot 2 of 1-4 moves 3 to 2 and 4 to
// 3, then empties 4. A slot number held by a caller may name another breakpoint afterwards.
void BreakpointStore::DeleteSlot(int slot) {
  if (slot <= 0 || slot >= kSlots || !table_[slot].Used) return;
  const TBreakpoint& gone = table_[slot];
  // Must precede the loop, since gone is a reference into the table and the first move overwrites
  // it.
  if (SlotAt(gone.Line, gone.Statement) == slot) SetCell(gone.Line, gone.Statement, 0);
  int last = slot;
  while (last + 1 < kSlots && table_[last + 1].Used) ++last;
  for (int s = slot; s < last; ++s) {
    table_[s] = std::move(table_[s + 1]);
    conditions_[s] = std::move(conditions_[s + 1]);
    const TBreakpoint& moved = table_[s];
    // The cell still holds the old number s + 1. A breakpoint not yet placed has no such cell, and
    // the test leaves the map alone for it.
    if (SlotAt(moved.Line, moved.Statement) == s + 1) SetCell(moved.Line, moved.Statement, static_cast<uint8_t>(s));
  }
  table_[last] = TBreakpoint{};
  conditions_[last] = basic::TExpression{};
}

void BreakpointStore::DeleteAll() {
  for (TBreakpoint& b : table_) b.Used = false;
  std::fill(map_.begin(), map_.end(), uint8_t{0});
}

// Unused slots are changed too, which has no effect later because AddBreakpoint sets Enabled
// itself.
void BreakpointStore::EnableAll(bool enabled) {
  for (TBreakpoint& b : table_) b.Enabled = enabled;
}

void BreakpointStore::PlaceSlot(int slot, int line, int statement) {
  TBreakpoint& b = table_[slot];
  // Done while b still has the old position; after the assignments below the old cell could no
  // longer be found and would keep naming this slot.
  if (SlotAt(b.Line, b.Statement) == slot) SetCell(b.Line, b.Statement, 0);
  b.Line = line;
  b.Statement = statement;
  if (InMap(line, statement)) SetCell(line, statement, static_cast<uint8_t>(slot));
}

// Moves no other slot, unlike DeleteSlot. A slot just added is the first free one, hence the last
// used, so freeing it leaves no gap.
void BreakpointStore::FreeSlot(int slot) {
  if (slot <= 0 || slot >= kSlots) return;
  TBreakpoint& b = table_[slot];
  if (SlotAt(b.Line, b.Statement) == slot) SetCell(b.Line, b.Statement, 0);
  b.Used = false;
}

// CheckBreakpoint tests the text for being empty but evaluates the expression, so the two must
// change together.
void BreakpointStore::SetCondition(int slot, std::string_view condition) {
  table_[slot].Condition = condition;
  conditions_[slot].SetText(condition);
}

std::string BreakpointStore::LogPrefix(int line, int statement) {
  std::string prefix = std::to_string(line) + ":" + std::to_string(statement) + " ";
  // The longest position the dialog accepts, "9999:128 ", is exactly 9 characters; a longer one
  // would be kept whole.
  if (prefix.size() < 9) prefix.insert(0, 9 - prefix.size(), ' ');
  return prefix;
}

bool BreakpointStore::CheckBreakpoint(basic::ExpressionEvaluator* evaluator, Machine& m, int slot, DebugLog& log) {
  if (slot <= 0 || slot >= kSlots) return false;
  TBreakpoint& b = table_[slot];
  if (!b.Used || !b.Enabled) return false;
  bool verdict = true;
  if (!b.Condition.empty()) {
    basic::TExpression& e = conditions_[slot];
    // The verdict is false without an evaluator, when evaluation fails, and for a result that is
    // not a number or is 0.
    verdict = evaluator && evaluator->EvaluateExpression(m, e) && e.ResultKind == basic::rkNumber && e.Value != 0;
  }
  ++b.PassCount;
  if (verdict && !b.LogText.empty()) {
    if (b.LogAsExpression) {
      const EvaluatedText value = EvaluateToText(evaluator, m, b.LogText);
      log.AddLogLine(LogPrefix(b.Line, b.Statement) + (value.isError ? "[" + value.text + "]" : value.text));
    } else {
      log.AddLogLine(b.LogText);
    }
  }
  return b.Break;
}

BreakpointRow BreakpointStore::RowOf(int slot, std::string source) const {
  const TBreakpoint& b = table_[slot];
  BreakpointRow row;
  row.Slot = slot;
  row.Enabled = b.Enabled;
  row.Line = std::to_string(b.Line) + ":" + std::to_string(b.Statement);
  const size_t first = source.find_first_not_of(' ');
  // An empty or all-blank source gives npos, which substr would answer with an exception.
  row.Source = first == std::string::npos ? std::string() : source.substr(first);
  row.Condition = b.Condition;
  row.Count = std::to_string(b.PassCount);
  return row;
}

std::vector<BreakpointRow> BreakpointStore::Rows(const std::function<std::string(int, int)>& statementText) const {
  std::vector<BreakpointRow> rows;
  for (int s = 1; s < kSlots; ++s) {
    const TBreakpoint& b = table_[s];
    if (!b.Used) continue;
    std::string source = statementText(b.Line, b.Statement);
    // Skipped slots make a row's index differ from its slot number, so row.Slot is the one to use.
    if (source.empty()) continue;
    rows.push_back(RowOf(s, std::move(source)));
  }
  return rows;
}

namespace {

// A plain decimal number, -1 when the text is not one.
long PlainNumber(std::string_view text) {
  // Nine digits give at most 999999999, which fits a 32-bit long. A sign, a space or a decimal
  // point makes the text no number.
  if (text.empty() || text.size() > 9) return -1;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The rounded value when it lies in lo..hi (checked before rounding, so no
// value can overflow), else -1.
long RoundedInRange(long double v, long lo, long hi) {
  // Written as a negation so that NaN, which fails both comparisons, is refused. For 1..9999 a
  // value of 0.4 passes here but rounds to 0 and is refused below, while 9999.4 becomes 9999.
  if (!(v > lo - 1 && v < hi + 1)) return -1;
  const long r = std::lrint(static_cast<double>(v));
  return r >= lo && r <= hi ? r : -1;
}

}  // namespace

DialogMessage BreakpointStore::CheckPlainLine(std::string_view text) {
  const long n = PlainNumber(text);
  if (n < 1 || n > 9999) return {std::string(kLineRangeMessage), std::string(kLineRangeCaption)};
  return {};
}

DialogMessage BreakpointStore::CheckPlainStatement(std::string_view text) {
  const long n = PlainNumber(text);
  if (n < 1 || n > 128) return {std::string(kStatementRangeMessage), std::string(kStatementRangeCaption)};
  return {};
}

// Makes all its checks before the first write, so a refusal leaves the slot as it was. Confirming
// restarts the pass count even when nothing else changed.
DialogMessage BreakpointStore::ConfirmProperties(int slot, const BreakpointFields& fields,
                                                 basic::ExpressionEvaluator* evaluator, Machine& m) {
  const auto number = [&](const std::string& text) -> long double {
    // Without an evaluator only plain decimals are read, and the -1 for other text lies outside
    // both ranges.
    return evaluator ? evaluator->EvaluateNumber(m, text, -1) : PlainNumber(text);
  };
  const long line = RoundedInRange(number(fields.LineText), 1, 9999);
  if (line < 0) return {std::string(kLineRangeMessage), std::string(kLineRangeCaption)};
  const long statement = RoundedInRange(number(fields.StatementText), 1, 128);
  if (statement < 0) return {std::string(kStatementRangeMessage), std::string(kStatementRangeCaption)};
  const uint8_t there = SlotAt(static_cast<int>(line), static_cast<int>(statement));
  // Finding the slot itself there is fine: the user confirmed without moving it.
  if (there && there != slot && table_[there].Used)
    return {"There is already a breakpoint at " + std::to_string(line) + ":" + std::to_string(statement) + ".",
            std::string(kStatementRangeCaption)};
  TBreakpoint& b = table_[slot];
  b.Used = true;
  b.Break = fields.Break;
  b.Enabled = fields.Enabled;
  b.LogAsExpression = fields.LogAsExpression;
  b.PassCount = 0;
  // The last test catches a slot whose numbers already match but which has no map cell yet, as
  // after AddBreakpoint.
  if (b.Line != line || b.Statement != statement || SlotAt(b.Line, b.Statement) != slot)
    PlaceSlot(slot, static_cast<int>(line), static_cast<int>(statement));
  b.LogText = fields.LogText;
  SetCondition(slot, fields.Condition);
  return {};
}

BreakpointFields BreakpointStore::FieldsOf(int slot) const {
  const TBreakpoint& b = table_[slot];
  BreakpointFields f;
  f.Enabled = b.Enabled;
  f.Break = b.Break;
  f.LogAsExpression = b.LogAsExpression;
  f.LineText = std::to_string(b.Line);
  f.StatementText = std::to_string(b.Statement);
  f.Condition = b.Condition;
  f.LogText = b.LogText;
  return f;
}

}  // namespace talvoc::debugger
