/*
 * Checks the Renumber boxes in order and stops at the first one that fails, so a single Box is
 * reported. The range order and size tests come last, as they need the numbers already read.
 */
#include "ide/renumber_dialog.h"

#include <cmath>

namespace talvoc::ide {
namespace {

// A box's value rounded half to even; false when it lies outside lo..hi
// (checked before any conversion, so huge values cannot wrap).
bool ReadBox(const std::function<long double(std::string_view)>& evaluate, std::string_view text,
             int lo, int hi, int& value) {
  const long double v = std::nearbyint(evaluate(text));
  // Written as a negated range so that a NaN fails too; the -1 of an unreadable entry fails
  // because the callers' lo is 1.
  if (!(v >= lo && v <= hi)) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

RenumberCheck CheckRenumber(const RenumberEntries& e,
                            const std::function<long double(std::string_view)>& evaluate) {
  RenumberCheck out;
  if (!ReadBox(evaluate, e.Start, 1, 9999, out.StartLine)) {
    out.Box = RenumberCheck::StartBox;
    return out;
  }
  if (!ReadBox(evaluate, e.Step, 1, 9998, out.Step)) {
    out.Box = RenumberCheck::StepBox;
    return out;
  }
  if (e.WholeProgram) {
    out.FromLine = 0;
    out.ToLine = 9999;
  } else {
    if (!ReadBox(evaluate, e.From, 1, 9999, out.FromLine)) {
      out.Box = RenumberCheck::FromBox;
      return out;
    }
    if (!ReadBox(evaluate, e.To, 1, 9999, out.ToLine)) {
      out.Box = RenumberCheck::ToBox;
      return out;
    }
  }
  // The returns above keep the default Beep; from here a refusal carries a text.
  out.Result = RenumberCheck::Message;
  if (out.FromLine > out.ToLine) {
    out.Text = kRangeOrderText;
    return out;
  }
  // Computed in long long so a large count cannot overflow: step 10, 999 lines and start 10 make
  // 10000, which is refused.
  if (static_cast<long long>(out.Step) * e.LineCount + out.StartLine > 9999) {
    out.Text = kTooHighText;
    return out;
  }
  out.Result = RenumberCheck::Accepted;
  return out;
}

}  // namespace talvoc::ide
