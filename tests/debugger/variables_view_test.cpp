// The variables list and its edits on the real 48K ROM: the ROM's own LET,
// DIM and FOR build what is read, and after every edit the ROM prints the
// new value.
#include "debugger/variables_view.h"

#include <gtest/gtest.h>

#include <random>

#include "basic_debugger_fixture.h"
#include "core/machine.h"

namespace talvoc::test {
namespace {

using debugger::ListVariables;
using debugger::VariableRow;

// The pointer aims into the given vector, so it is valid only until that vector is reassigned or
// destroyed. Names are compared exactly, including case and the `$` of strings. Callers
// dereference the result directly, so the name must be one that was listed.
const VariableRow* Find(const std::vector<VariableRow>& rows, const std::string& name) {
  for (const VariableRow& r : rows)
    if (r.Name == name) return &r;
  return nullptr;
}

TEST_F(BasicDebuggerTest, EveryKindOfVariableIsListed) {
  EXPECT_TRUE(ListVariables(m()).empty());
  Program({"10 LET a$=\"hi\": LET b=1.5: LET total=3: DIM c(2,2): DIM d$(3,4): FOR f=1 TO 10 STEP 2: STOP"});
  Run("RUN");
  const auto rows = ListVariables(m());
  struct Expected {
    const char* name;
    const char* type;
    const char* contents;
  };
  const Expected expected[] = {
      {"a$", "String", "\"hi\""},
      {"b", "Numeric", "1.5"},
      {"total", "Numeric", "3"},
      {"c", "NumArray (2, 2)", "0, 0, 0, 0"},
      {"d$", "StrArray (3, 4)", "\"            \""},
      {"f", "FOR Var", "1 TO 10 STEP 2 [10:7]"},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Name, expected[i].name);
    EXPECT_EQ(rows[i].Type, expected[i].type);
    EXPECT_EQ(rows[i].Contents, expected[i].contents);
  }
  // Lookup ignores case but needs the whole name, so TOTAL finds `total` while TOTALS finds
  // nothing.
  EXPECT_TRUE(debugger::VarExists(rows, "TOTAL"));
  EXPECT_TRUE(debugger::VarExists(rows, "A$"));
  EXPECT_FALSE(debugger::VarExists(rows, "TOTALS"));
  // The prebuilt name set must agree with VarExists on hits and misses alike. "A" is a miss
  // because only `a$` exists, and the `$` is part of the name.
  debugger::VariableNames names;
  names.Build(rows);
  for (const char* name : {"TOTAL", "A$", "D$", "F", "TOTALS", "A"})
    EXPECT_EQ(names.Exists(name), debugger::VarExists(rows, name)) << name;
  // The variables are still in memory here; the starting state alone makes the list empty.
  m().EmuState = esStarting;
  EXPECT_TRUE(ListVariables(m()).empty());
}

// Element indexes count from 0 while BASIC counts from 1, so SetElement 1 changes a$(2). Each
// element has a fixed length of 4: "ab" gains two spaces, and "abcdef" is cut to "abcd".
TEST_F(BasicDebuggerTest, StringArrayElementsArePaddedOrCutAndCancelRestores) {
  ASSERT_TRUE(Run("DIM a$(3,4): LET a$(1)=\"wxyz\""));
  const auto rows = ListVariables(m());
  ASSERT_EQ(rows.size(), 1u);
  debugger::SpecialVarEdit edit;
  ASSERT_TRUE(edit.EditArray(m(), rows[0].Address));
  EXPECT_EQ(edit.Title(), "a$(3,4)");
  ASSERT_EQ(edit.Rows().size(), 3u);
  EXPECT_EQ(edit.Rows()[0], "\"wxyz\"");
  EXPECT_FALSE(edit.SetElement(eval(), m(), 1, "\"ab\"").Refused());
  EXPECT_EQ(edit.Rows()[1], "\"ab  \"");
  EXPECT_FALSE(edit.SetElement(eval(), m(), 2, "\"abc\"+\"def\"").Refused());
  EXPECT_EQ(edit.Rows()[2], "\"abcd\"");
  // A refused edit leaves the element alone, which is why the ROM still prints "abcd" for a$(3)
  // below.
  EXPECT_EQ(edit.SetElement(eval(), m(), 2, "1").Caption, "Type error");
  EXPECT_EQ(PrintAtTop("a$(2);\"|\";a$(3);\"|\""), "ab  |abcd|");
  // Restore undoes all the edits made since EditArray: a$(2) is four blanks again, printed between
  // "wxyz" and the bar.
  edit.Restore(m());
  EXPECT_EQ(PrintAtTop("a$(1);a$(2);\"|\""), "wxyz    |");
}

// Numbers are replaced in place, so the rows read at the start still give the right addresses
// after each edit. The entered text is a full expression that can use the program's variables:
// n+6.5 with n=1 stores 7.5.
TEST_F(BasicDebuggerTest, NumericArrayAndNumberEdits) {
  ASSERT_TRUE(Run("DIM a(2): LET n=1"));
  const auto rows = ListVariables(m());
  debugger::SpecialVarEdit edit;
  ASSERT_TRUE(edit.EditArray(m(), Find(rows, "a")->Address));
  EXPECT_FALSE(edit.SetElement(eval(), m(), 1, "n+6.5").Refused());
  EXPECT_EQ(edit.Rows()[1], "7.5");
  EXPECT_EQ(edit.SetElement(eval(), m(), 0, "\"x\"").Caption, "Type error");
  // An unknown variable gives "Input Error", while a value of the wrong kind, as above, gives
  // "Type error".
  EXPECT_EQ(debugger::EditNumberVariable(eval(), m(), *Find(rows, "n"), "nope").Caption, "Input Error");
  EXPECT_FALSE(debugger::EditNumberVariable(eval(), m(), *Find(rows, "n"), "2^10").Refused());
  EXPECT_EQ(PrintAtTop("a(2);\" \";n"), "7.5 1024");
}

// A string's record is exactly as long as its text, so going from 3 to 10 characters inserts 7
// bytes. Everything behind it has to move up by 7, including the E_LINE pointer at 23641, which
// marks where the variables end.
TEST_F(BasicDebuggerTest, AGrowingStringMovesTheLaterVariables) {
  ASSERT_TRUE(Run("LET s$=\"abc\": LET t=7: LET u$=\"zz\""));
  auto rows = ListVariables(m());
  // Kept as a plain number because the rows are replaced after the edit.
  const uint16_t tBefore = Find(rows, "t")->Address;
  const uint16_t elineBefore = m().GetWord(23641);
  // The refusal moves nothing, so the next edit can use the same rows.
  EXPECT_EQ(debugger::EditStringVariable(eval(), m(), *Find(rows, "s$"), "1").Caption, "Type error");
  EXPECT_FALSE(debugger::EditStringVariable(eval(), m(), *Find(rows, "s$"), "\"abcdefghij\"").Refused());
  // The edit has shifted the later records, so their old addresses are stale and the list must be
  // read again.
  rows = ListVariables(m());
  EXPECT_EQ(Find(rows, "t")->Address, tBefore + 7);
  EXPECT_EQ(m().GetWord(23641), elineBefore + 7);
  EXPECT_EQ(PrintAtTop("s$;t;u$"), "abcdefghij7zz");
}

// Doubling one character 14 times makes t$ 2^14 = 16384 characters long, and u$ is a second copy.
// A third copy in s$ would bring the text to 49152 bytes, all of the 48K RAM, which also has to
// hold the screen and the system variables.
TEST_F(BasicDebuggerTest, AStringThatDoesNotFitIsRefusedAndNothingIsWritten) {
  ASSERT_TRUE(Run("LET s$=\"abc\": LET t$=\"x\": FOR i=1 TO 14: LET t$=t$+t$: NEXT i: LET u$=t$", 20000));
  const std::vector<uint8_t> before(m().Memory.begin() + 0x4000, m().Memory.end());
  const auto rows = ListVariables(m());
  const debugger::DialogMessage refused = debugger::EditStringVariable(eval(), m(), *Find(rows, "s$"), "t$");
  EXPECT_EQ(refused.Text, "4 Out of memory");
  EXPECT_EQ(refused.Caption, "Input Error");
  // Compared before PrintAtTop, whose own output changes RAM. The comparison covers everything
  // above the ROM, so a moved pointer or leftover workspace would show up too.
  EXPECT_EQ(std::vector<uint8_t>(m().Memory.begin() + 0x4000, m().Memory.end()), before);
  EXPECT_EQ(PrintAtTop("s$;LEN t$"), "abc16384");
}

// Field 2 is the limit, field 4 the line and field 5 the statement to loop back to. The line is
// kept in 16 bits, so 70000 becomes 70000 - 65536 = 4464, and 1E20 ends up as statement 0. Neither
// is refused.
TEST_F(BasicDebuggerTest, ForFieldsAndCancel) {
  Program({"10 FOR i=1 TO 5: STOP: NEXT i"});
  Run("RUN");
  const auto rows = ListVariables(m());
  debugger::SpecialVarEdit edit;
  ASSERT_TRUE(edit.EditFORVariable(m(), Find(rows, "i")->Address));
  EXPECT_EQ(edit.ForField(m(), 2), "5");
  EXPECT_FALSE(edit.UpdateFORParameter(eval(), m(), 4, "70000").Refused());
  EXPECT_EQ(edit.ForField(m(), 4), "4464");
  EXPECT_FALSE(edit.UpdateFORParameter(eval(), m(), 5, "1E20").Refused());
  EXPECT_FALSE(edit.UpdateFORParameter(eval(), m(), 2, "9").Refused());
  EXPECT_EQ(edit.UpdateFORParameter(eval(), m(), 3, "\"s\"").Caption, "Type error");
  EXPECT_EQ(ListVariables(m())[0].Contents, "1 TO 9 STEP 1 [4464:0]");
  edit.Restore(m());
  EXPECT_EQ(ListVariables(m())[0].Contents, "1 TO 5 STEP 1 [10:2]");
}

// The fixed seed makes every run see the same memory, so a failure can be repeated.
TEST(VariablesWalk, RandomMemoryNeverRunsPastTheArea) {
  std::mt19937 rng(1234);
  Machine m;
  // Without the normal state the list could come back empty and the walk would go untested.
  m.EmuState = esNormal;
  for (int round = 0; round < 3000; ++round) {
    for (auto& b : m.Memory) b = static_cast<uint8_t>(rng());
    // Mostly plausible first bytes, so records of every kind are met.
    const uint16_t vars = static_cast<uint16_t>(rng());
    m.PutWord(23627, vars);
    // Two rounds in three put the end pointer at most 3999 bytes above the start, wrapping at 64K.
    // The other rounds keep the random end from the fill, which may lie below the start.
    if (round % 3) m.PutWord(23641, static_cast<uint16_t>(vars + rng() % 4000));
    for (const VariableRow& row : ListVariables(m)) {
      ASSERT_GE(row.Address, vars);
      ASSERT_LE(static_cast<uint32_t>(row.Address) + 1, 0x10000u);
      ASSERT_LE(row.Contents.size(), 0x10000u * 20);
      // Every array that is listed must also open for editing, and its elements must end within
      // the 64K.
      if (row.Kind == basic::VarKind::NumberArray || row.Kind == basic::VarKind::CharArray) {
        debugger::SpecialVarEdit edit;
        ASSERT_TRUE(edit.EditArray(m, row.Address));
        ASSERT_LE(edit.Start() + edit.Length(), 0x10000u);
      }
    }
  }
}

}  // namespace
}  // namespace talvoc::test
