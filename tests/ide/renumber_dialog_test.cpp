/*
 * Runs the renumber dialog's entry check on a table of typed texts and compares the verdict with
 * the expected one: accepted, a beep that points at one box, or a message. The number reader is
 * passed to the check as a function, so no evaluator or window is needed. Separate calls after the
 * table look at the message texts and the rounded numbers handed back.
 */
#include "ide/renumber_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace talvoc::ide {
namespace {

// Reads plain numbers; anything else is unreadable (-1), as the evaluator does.
long double Read(std::string_view text) {
  // stold stops at the first character it cannot use, so "12x" is caught by comparing the used
  // length, while "x" or a number out of range throws and ends in the catch.
  try {
    size_t used = 0;
    const long double v = std::stold(std::string(text), &used);
    return used == text.size() ? v : -1;
  } catch (...) {
    return -1;
  }
}

TEST(RenumberCheck, Entries) {
  using R = RenumberCheck;
  struct Case {
    const char* name;
    RenumberEntries entries;
    R::Verdict verdict;
    R::BoxId box;
  };
  // The last new number is start + (lines - 1) * step: 1000 lines from 10 reach 10000 with step
  // 10, which is too high, but 9001 with step 9. Blank range boxes are fine while the flag for all
  // lines is true.
  const Case cases[] = {
      {"defaults", {"10", "10", "1", "9999", true, 5}, R::Accepted, R::StartBox},
      {"start 0", {"0", "10", "", "", true, 5}, R::Beep, R::StartBox},
      {"start 10000", {"10000", "10", "", "", true, 5}, R::Beep, R::StartBox},
      {"start unreadable", {"x", "10", "", "", true, 5}, R::Beep, R::StartBox},
      {"step unreadable", {"10", "x", "", "", true, 5}, R::Beep, R::StepBox},
      {"step 0", {"10", "0", "", "", true, 5}, R::Beep, R::StepBox},
      {"step -5", {"10", "-5", "", "", true, 5}, R::Beep, R::StepBox},
      {"step 65546 wraps to 10 in 16 bits", {"10", "65546", "", "", true, 5}, R::Beep, R::StepBox},
      {"step 9999", {"1", "9999", "", "", true, 0}, R::Beep, R::StepBox},
      {"step 1e30", {"10", "1e30", "", "", true, 5}, R::Beep, R::StepBox},
      {"step 9998", {"1", "9998", "", "", true, 0}, R::Accepted, R::StartBox},
      {"range from 0", {"10", "10", "0", "40", false, 5}, R::Beep, R::FromBox},
      {"range to 10000", {"10", "10", "1", "10000", false, 5}, R::Beep, R::ToBox},
      {"range reversed", {"10", "10", "50", "40", false, 5}, R::Message, R::StartBox},
      {"range of one line", {"10", "10", "40", "40", false, 5}, R::Accepted, R::StartBox},
      {"1000 lines step 10", {"10", "10", "", "", true, 1000}, R::Message, R::StartBox},
      {"1000 lines step 9", {"10", "9", "", "", true, 1000}, R::Accepted, R::StartBox},
      {"rounded", {"10.4", "9.6", "", "", true, 3}, R::Accepted, R::StartBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const R r = CheckRenumber(c.entries, Read);
    EXPECT_EQ(r.Result, c.verdict);
    // The box matters only for a beep; in the other rows StartBox just fills the field.
    if (c.verdict == R::Beep) {
      EXPECT_EQ(r.Box, c.box);
    }
  }
  const R reversed = CheckRenumber({"10", "10", "50", "40", false, 5}, Read);
  EXPECT_EQ(reversed.Text, kRangeOrderText);
  const R high = CheckRenumber({"10", "10", "", "", true, 1000}, Read);
  EXPECT_EQ(high.Text, kTooHighText);
  const R ok = CheckRenumber({"10.4", "9.6", "2", "7", true, 3}, Read);
  EXPECT_EQ(ok.StartLine, 10);
  EXPECT_EQ(ok.Step, 10);
  // With all lines chosen the typed 2 and 7 are ignored and the full range 0 to 9999 comes back.
  EXPECT_EQ(ok.FromLine, 0);
  EXPECT_EQ(ok.ToLine, 9999);
}

}  // namespace
}  // namespace talvoc::ide
