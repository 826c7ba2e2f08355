/*
 * Keeps the table of watches, formats their list cells and evaluates them against the machine.
 * Editing calls change the slots, UpdateWatchList then rebuilds the order from the used ones, and
 * UpdateWatches walks that order, stores result texts and reports whether a break is due. A newly
 * added watch is therefore not evaluated until the order has been rebuilt. Expression text lives
 * both in the watch and in a parallel array of expressions for the evaluator, and the two must
 * stay in step.
 */
#include "debugger/watches.h"

#include <cmath>

#include "basic/variables_area.h"
#include "core/machine.h"
#include "debugger/debug_log.h"
#include "debugger/sys_var_table.h"
#include "debugger/sys_var_values.h"
#include "ide/window_helpers.h"

namespace talvoc::debugger {

int WatchStore::AddWatch(bool enabled, uint8_t type, uint8_t size, uint8_t sysVarIndex, uint16_t address,
                         std::string_view expression, std::string_view varName, bool breakOnNonZero) {
  for (int s = 0; s < kSlots; ++s) {
    if (table_[s].Used) continue;
    TWatch& w = table_[s];
    // Resetting the slot drops the result text left by a deleted watch.
    w = TWatch{};
    w.Enabled = enabled;
    w.WatchType = type;
    w.Size = size;
    w.SysVarIndex = sysVarIndex;
    w.Address = address;
    w.Expression = expression;
    w.VarName = varName;
    w.BreakOnNonZero = breakOnNonZero;
    w.Used = true;
    expressions_[s].SetText(expression);
    return s;
  }
  return -1;
}

void WatchStore::Delete(int slot) {
  // The slot stays in the order until the next rebuild; UpdateWatches tests Used to pass over it.
  if (slot >= 0 && slot < kSlots) table_[slot].Used = false;
}

void WatchStore::DeleteAll() {
  // Works through the order, so a watch added since the last UpdateWatchList is not reached.
  for (uint8_t s : order_) table_[s].Used = false;
}

void WatchStore::EnableAll(bool enabled) {
  for (uint8_t s : order_) table_[s].Enabled = enabled;
}

// Change the text through here, not through At, or the list would show one expression and evaluate
// another. The slot is not range-checked.
void WatchStore::SetExpression(int slot, std::string_view expression) {
  table_[slot].Expression = expression;
  expressions_[slot].SetText(expression);
}

std::string WatchStore::ExpressionCell(int slot) const {
  const TWatch& w = table_[slot];
  switch (w.WatchType) {
    case wtVariable: return "Var: " + w.VarName;
    case wtSysVar:
      return "SysVar: " + std::string(w.SysVarIndex < SysVarTable().size() ? SysVarTable()[w.SysVarIndex].Name : "");
    case wtMemory: {
      static constexpr const char* kKinds[] = {"Mem Byte [", "Mem Word [", "Mem DWord ["};
      return std::string(kKinds[w.Size <= wsDWord ? w.Size : 0]) + std::to_string(w.Address) + "]";
    }
    default: return w.Expression;
  }
}

std::string WatchStore::ResultCell(int slot) const {
  const TWatch& w = table_[slot];
  // Disabling hides the result without erasing it, so an enabled watch shows its last text until
  // the next evaluation.
  return w.Enabled ? w.ResultText : std::string(kWatchDisabled);
}

std::vector<WatchRow> WatchStore::UpdateWatchList() {
  order_.clear();
  std::vector<WatchRow> rows;
  for (int s = 0; s < kSlots; ++s) {
    const TWatch& w = table_[s];
    if (!w.Used) continue;
    // A row's index matches its place in the order: slots 0 and 3 in use give rows 0 and 1.
    order_.push_back(static_cast<uint8_t>(s));
    rows.push_back({s, w.Enabled, ExpressionCell(s), w.Enabled ? std::string() : std::string(kWatchDisabled)});
  }
  return rows;
}

std::string WatchStore::MemoryText(const Machine& m, uint16_t address, uint8_t size) {
  // Bytes are combined low first: 1 followed by 2 reads as 513 for a word.
  uint32_t value = m.Memory[address];
  if (size >= wsWord) value |= static_cast<uint32_t>(m.Memory[static_cast<uint16_t>(address + 1)]) << 8;
  if (size >= wsDWord) {
    value |= static_cast<uint32_t>(m.Memory[static_cast<uint16_t>(address + 2)]) << 16;
    value |= static_cast<uint32_t>(m.Memory[static_cast<uint16_t>(address + 3)]) << 24;
  }
  return std::to_string(value);
}

bool WatchStore::UpdateWatches(basic::ExpressionEvaluator* evaluator, Machine& m, bool listShown, DebugLog* log) {
  bool fired = false;
  // The whole order, however long: a table of 256 watches is walked whole.
  for (uint8_t slot : order_) {
    TWatch& w = table_[slot];
    if (!w.Used || !w.Enabled || !(w.BreakOnNonZero || listShown)) continue;
    switch (w.WatchType) {
      case wtExpression: {
        basic::TExpression& e = expressions_[slot];
        if (!evaluator) {
          w.ResultText = "Evaluations unavailable.";
          break;
        }
        // When this returns false the watch keeps its previous text and does not cause a break.
        if (!evaluator->EvaluateExpression(m, e)) break;
        if (e.ResultKind == basic::rkString) {
          w.ResultText = e.ResultText;
        } else if (e.ResultKind == basic::rkNumber) {
          w.ResultText = FloatToStrDot(static_cast<double>(e.Value));
          // The loop goes on after a hit, so the watches behind it are still brought up to date.
          if (w.BreakOnNonZero && e.Value != 0) fired = true;
        } else {
          // The cell drops the first two characters, so "4 Out of memory" shows as "Out of
          // memory"; the log gets the whole text.
          w.ResultText = e.ResultText.size() >= 2 ? e.ResultText.substr(2) : std::string();
          if (log) log->AddLogLine("Watch [" + w.Expression + "] : " + e.ResultText);
        }
        break;
      }
      case wtVariable:
        // Made at the first variable watch and then kept, so later updates reuse it.
        if (!printer_) printer_ = std::make_unique<basic::RomNumberPrinter>(m.Rom48Image);
        w.ResultText = basic::GetVariableValueText(m, w.VarName, printer_.get());
        break;
      case wtSysVar: w.ResultText = SysVarValueText(m, w.SysVarIndex); break;
      default: w.ResultText = MemoryText(m, w.Address, w.Size); break;
    }
  }
  return fired;
}

DialogMessage WatchStore::ConfirmProperties(int slot, const WatchFields& fields, basic::ExpressionEvaluator* evaluator,
                                            Machine& m) {
  TWatch& w = table_[slot];
  // Other watch types keep the old address, so it is still there if the user returns to a memory
  // watch.
  uint16_t address = w.Address;
  if (fields.WatchType == wtMemory) {
    const EvaluatedText value = EvaluateToText(evaluator, m, fields.AddressText);
    if (value.isError) return {value.text, "Input Error"};
    if (!value.isNumber) return {"Numeric value required", "Type error"};
    // Tested before rounding, and written so that NaN fails as well. A value of 65535.4 passes and
    // becomes 65535.
    if (!(value.value >= -0.5 && value.value < 65535.5)) return {"Value Must be 0 to 65535", "Range error"};
    const long r = std::lrint(static_cast<double>(value.value));
    // Narrowing to double can lift a value just below 65535.5 up to it, which may round to 65536.
    if (r < 0 || r > 65535) return {"Value Must be 0 to 65535", "Range error"};
    address = static_cast<uint16_t>(r);
  }
  // Writing starts after the last possible refusal, so a refused dialog leaves the watch
  // unchanged.
  w.Enabled = fields.Enabled;
  SetExpression(slot, fields.Expression);
  w.BreakOnNonZero = fields.BreakOnNonZero;
  w.ResultText.clear();
  w.Used = true;
  w.WatchType = fields.WatchType;
  w.SysVarIndex = fields.SysVarIndex;
  w.VarName = fields.VarName;
  w.Size = fields.Size;
  w.Address = address;
  return {};
}

WatchFields WatchStore::FieldsOf(int slot) const {
  const TWatch& w = table_[slot];
  WatchFields f;
  f.Enabled = w.Enabled;
  f.WatchType = w.WatchType;
  f.Expression = w.Expression;
  f.BreakOnNonZero = w.BreakOnNonZero;
  f.VarName = w.VarName;
  f.SysVarIndex = w.SysVarIndex;
  f.AddressText = std::to_string(w.Address);
  f.Size = w.Size;
  return f;
}

}  // namespace talvoc::debugger
