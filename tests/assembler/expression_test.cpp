// Expressions: left-to-right evaluation, number notations, symbols, flags.
#include <gtest/gtest.h>

#include <climits>

#include "asm_test_util.h"

namespace talvoc::test {
namespace {

// Checks the assembler's expression evaluator and its bracket search. The table passes each text
// straight to Evaluate on one shared assembler and compares value and flags. Expressions that need
// an address or a label scope run inside a small program instead, where EQU lines keep the results
// as symbols.
struct ExprCase {
  const char* text;
  int32_t value;
  int32_t flags;
};

TEST(Expression, Table) {
  const int32_t bad = kEvalBad;
  // Operators have no precedence, so 1+2*3 is 9. True is -1, shift counts wrap at 32 (1 shl 33 is
  // 2), SHR fills with zeros, and square brackets do not simply group: [5]+1 is 1.
  const ExprCase cases[] = {
      {"10-2-3", 5, 0},
      {"-5+1", -4, 0},
      {"--5", 0, bad},
      {"- -5", 0, bad},
      {"-(-5)", 5, 0},
      {"1+2*3", 9, 0},
      {"2*(1+2)", 6, 0},
      {"'A'", 65, 0},
      {"\"AB\"", 16706, 0},
      {"'ABCD'", 0x41424344, 0},
      {"''", 0, bad},
      {"'ABCDE'", 0, bad},
      {"'A", 0, bad},
      {"0FFH", 255, 0},
      {"&FF", 255, 0},
      {"$FF", 255, 0},
      {"0xff", 255, 0},
      {"11111111B", 255, 0},
      {"%11111111", 255, 0},
      {"17O", 15, 0},
      {"17Q", 15, 0},
      {"17q", 15, 0},
      {"18O", 0, bad},
      {"%", 0, bad},
      {"%102", 0, bad},
      {"12AB", 0, bad},
      {"2147483647", INT32_MAX, 0},
      {"2147483648", 0, bad},
      {"$FFFFFFFF", -1, 0},
      {"$100000000", 0, bad},
      {"37777777777O", -1, 0},
      {"40000000000O", 0, bad},
      {"3<5", -1, 0},
      {"5<3", 0, 0},
      {"1=1", -1, 0},
      {"2<>2", 0, 0},
      {"2!=3", -1, 0},
      {"-1<=0", -1, 0},
      {"-1>=0", 0, 0},
      {"[5]+1", 1, 0},
      {"[1/0]+1", 0, bad},
      {"1 SHL 4", 16, 0},
      {"1<<4", 16, 0},
      {"-1 SHR 28", 15, 0},
      {"-1>>28", 15, 0},
      {"1 shl 33", 2, 0},
      {"10/0", 0, bad},
      {"10 MOD 0", 0, bad},
      {"-7/2", -3, 0},
      {"-7 MOD 2", -1, 0},
      {"-7%2", -1, 0},
      {"$80000000/-1", INT32_MIN, 0},
      {"$80000000 MOD -1", 0, 0},
      {"$7FFFFFFF+1", INT32_MIN, 0},
      {"65536*65536", 0, 0},
      {"12 and 10", 8, 0},
      {"12&10", 8, 0},
      {"12|3", 15, 0},
      {"12 OR 3", 15, 0},
      {"12^10", 6, 0},
      {"12 xor 10", 6, 0},
      {"1 2", 0, bad},
      {"", 0, bad},
      {"  ", 0, bad},
      {"1+", 0, bad},
      {"(1+2", 0, bad},
      {"1 FOO 2", 0, bad},
      {"#5", 0, bad},
      {"NOSUCH", 0, bad | kEvalUndefined},
      {"1+(2*NOSUCH)", 0, bad | kEvalUndefined},
      {"FFH", 0, bad | kEvalUndefined},
      {"(\")\")", 41, 0},
  };
  TZ80Assembler a;
  for (const ExprCase& c : cases) {
    // The start value is one that no row expects, so a correct result of 0 can be told from a
    // value never written.
    int32_t value = 12345, flags = 0;
    a.Evaluate(c.text, value, flags);
    EXPECT_EQ(flags, c.flags) << c.text;
    EXPECT_EQ(value, c.flags ? 12345 : c.value) << c.text;  // untouched when bad
  }
}

TEST(Expression, DollarSymbolsAndLocalLabels) {
  AsmRun run;
  // EQU emits no bytes, so "$" is still 8000H on the second line and NEXT becomes 8003H. Symbols
  // are found whatever their case, the local part included.
  EXPECT_EQ(run.Assemble(" ORG 8000H\nHERE EQU $\nNEXT EQU $+3\nSTART NOP\n.loop NOP\n"
                         "REF2 EQU start.LOOP\nLOW EQU here & 0FFH"),
            0);
  EXPECT_EQ(run.Symbol("HERE"), 0x8000);
  EXPECT_EQ(run.Symbol("NEXT"), 0x8003);
  EXPECT_EQ(run.Symbol("START.loop"), 0x8001);
  EXPECT_EQ(run.Symbol("REF2"), 0x8001);
  EXPECT_EQ(run.Symbol("LOW"), 0);
}

TEST(Expression, SubstringAndClosingBracket) {
  TZ80Assembler a;
  // The second argument is a length: just "12+3" is read.
  a.EvaluateSubstring("12+3 garbage", 4);
  EXPECT_EQ(a.LastValue, 15);
  EXPECT_EQ(a.LastFlags, 0);
  a.EvaluateSubstring("1/0", 3);
  // Unlike Evaluate, a failure here resets the value to 0 instead of leaving the 15.
  EXPECT_EQ(a.LastValue, 0);
  EXPECT_EQ(a.LastFlags, kEvalBad);

  // The search starts at index 1, behind the opening bracket. Nested pairs and quoted brackets are
  // passed over, and a missing partner gives npos.
  EXPECT_EQ(TZ80Assembler::FindClosingBracket("(a(b)c)", ')', 1, '('), 6u);
  EXPECT_EQ(TZ80Assembler::FindClosingBracket("(')')", ')', 1, '('), 4u);
  EXPECT_EQ(TZ80Assembler::FindClosingBracket("((", ')', 1, '('), std::string_view::npos);
}

}  // namespace
}  // namespace talvoc::test
