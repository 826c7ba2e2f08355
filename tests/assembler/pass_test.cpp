// The pass driver, line splitting, symbols and the directives of the pass.
#include <gtest/gtest.h>

#include "asm_test_util.h"
#include "assembler/asm_tables.h"

namespace talvoc::test {
namespace {

// A source and what it must give: the written bytes, or its first error
// with the error's 1-based line.
struct SourceCase {
  // Names the case in failure messages, since all rows of a table go through the same checks.
  const char* what;
  std::string source;
  // Compared only when no error is expected; rows with an error leave it empty.
  std::vector<uint8_t> bytes;
  // Zero means that the source must assemble without errors. The defaults here and for the line
  // let such rows end after their bytes.
  int error = 0;
  int line = 0;
};

// Each case gets a fresh assembler, so no symbol or error carries over from the row before. The
// first error code is checked in both kinds of case, which keeps an unexpected error from showing
// up merely as wrong bytes.
void Check(const SourceCase& c) {
  AsmRun run;
  run.Assemble(c.source);
  EXPECT_EQ(run.FirstCode(), c.error) << c.what;
  if (c.error != 0) {
    EXPECT_EQ(run.FirstLine(), c.line) << c.what;
  } else {
    EXPECT_EQ(run.Written(), c.bytes) << c.what;
  }
}

TEST(PassDriver, Passes) {
  // A never-defined symbol: the same count twice, then no third pass.
  AsmRun never;
  // Assemble returns the number of reported errors, here one for each use of the symbol and not
  // one for each name.
  EXPECT_EQ(never.Assemble(" ORG 8000H\n JP NOWHERE\n LD A,NOWHERE"), 2);
  EXPECT_EQ(never.passes, 2);
  EXPECT_EQ(never.Codes(), (std::vector<int>{asmerr::UndefinedSymbol, asmerr::UndefinedSymbol}));

  // An undefined symbol beside another error: one pass, only the other error.
  AsmRun mixed;
  EXPECT_EQ(mixed.Assemble(" ORG 8000H\n JP NOWHERE\n FOO\n NOP 1"), 2);
  EXPECT_EQ(mixed.passes, 1);
  EXPECT_EQ(mixed.Codes(), (std::vector<int>{asmerr::UnrecognisedInstruction, asmerr::TakesNoOperands}));

  // A forward reference: two passes, no error.
  AsmRun forward;
  EXPECT_EQ(forward.Assemble(" ORG 8000H\n JP LATER\nLATER NOP"), 0);
  EXPECT_EQ(forward.passes, 2);

  // Undefined symbols that do not count (DEFS) never cause a second pass.
  AsmRun uncounted;
  // SIZE is defined on the next line, yet that comes too late: DEFS needs its value where it
  // stands, because the addresses after it depend on it.
  EXPECT_EQ(uncounted.Assemble(" ORG 8000H\n DEFS SIZE\nSIZE EQU 2"), 1);
  EXPECT_EQ(uncounted.passes, 1);
  EXPECT_EQ(uncounted.FirstCode(), asmerr::UndefinedSymbol);

  // A chain of forward EQUs takes one pass per link.
  AsmRun chain;
  // Each pass settles the EQU whose right side was known by the end of the pass before: C3 in the
  // first, C2 in the second, C1 in the third. The fourth can then fill in LD A,C1. The number of
  // names still missing falls each time, which is what keeps the driver going.
  EXPECT_EQ(chain.Assemble(" ORG 8000H\n LD A,C1\nC1 EQU C2\nC2 EQU C3\nC3 EQU 7"), 0);
  EXPECT_EQ(chain.Written(), (std::vector<uint8_t>{0x3E, 0x07}));
  EXPECT_EQ(chain.passes, 4);
}

TEST(PassDriver, OrgAndBlocks) {
  // Only EQU, SET and similar lines may come before the first ORG; a label on the ORG line itself
  // is too early, as no address exists yet. In the case with two ORGs the byte at 8001H is written
  // first, but the expected bytes are in address order.
  const SourceCase cases[] = {
      {"no ORG", "START NOP\n NOP\n FOO", {}, asmerr::NoOrg, 1},
      {"no ORG, statement", "\n NOP", {}, asmerr::NoOrg, 2},
      {"label on the first ORG line", "START ORG 8000H", {}, asmerr::NoOrg, 1},
      {"ORG 0", " ORG 0\n NOP", {}, asmerr::InvalidPage, 1},
      {"ORG 10000H", " ORG 10000H", {}, asmerr::InvalidPage, 1},
      {"ORG -1", " ORG -1", {}, asmerr::InvalidPage, 1},
      {"ORG without operand", " ORG", {}, asmerr::ExpressionExpected, 1},
      {"ORG bad", " ORG 1+", {}, asmerr::BadOrg, 1},
      {"ORG undefined", " ORG LATER\nLATER EQU 8000H", {}, asmerr::MustEvaluate, 1},
      {"ORG page", " ORG P1:8000H", {}, asmerr::NoPages, 1},
      {"ORG empty page", " ORG :8000H\n NOP", {0x00}},
      {"ORG 4000H", " ORG 4000H\n DB 1", {0x01}},
      {"EQU needs no ORG", "X EQU 5\n ORG 8000H+X\n DB X", {0x05}},
      {"ORG twice", " ORG 8001H\n DB 2\n ORG 8000H\n DB 1", {0x01, 0x02}},
      {"ORG in inactive IF", " ORG 8000H\n IF 0\n ORG 9000H\n ENDIF\n DB 1", {0x01}},
  };
  for (const SourceCase& c : cases) Check(c);

  AsmRun noOrg;
  EXPECT_EQ(noOrg.Assemble("START NOP\n NOP\n FOO"), 1);  // the pass ends at once

  // An Org given to Assemble selects the block without ORG.
  AsmRun given;
  given.source = Lines(" NOP\n DB 7");
  EXPECT_EQ(given.assembler.Assemble(given.source, 0x9000, ""), 0);
  EXPECT_EQ(given.Bytes(0x9000, 2), (std::vector<uint8_t>{0x00, 0x07}));
  // An address passed as an argument obeys the same lower limit as an ORG statement: 0x100 gives
  // the code that ORG 0 gives.
  EXPECT_EQ(given.assembler.Assemble(given.source, 0x100, ""), 1);
  EXPECT_EQ(given.FirstCode(), asmerr::InvalidPage);
}

TEST(PassDriver, GetError) {
  AsmRun run;
  run.Assemble(" ORG 8000H\n NOP\n LD A,5)");
  // The strings start as "x" so that the empty file name expected below must have been written by
  // the call.
  int32_t line = 0, code = 0;
  std::string message = "x", file = "x";
  EXPECT_TRUE(run.assembler.GetError(0, line, message, code, file));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(code, asmerr::UnbalancedParenthesis);
  EXPECT_EQ(message, "Unbalanced parenthesis");
  EXPECT_EQ(file, "");
  // With one error, 0 is the only valid index. The value 99 shows that a refused call, on either
  // side of the range, leaves the line untouched.
  line = 99;
  EXPECT_FALSE(run.assembler.GetError(1, line, message, code, file));
  EXPECT_FALSE(run.assembler.GetError(-1, line, message, code, file));
  EXPECT_EQ(line, 99);
  EXPECT_STREQ(AsmErrorMessage(-58), "Instruction/directive not allowed inside structure definition");
  EXPECT_STREQ(AsmErrorMessage(-11), "Value out of range");
  EXPECT_STREQ(AsmErrorMessage(0x40000000), "Undefined Symbol");
  // A code without a text of its own gets this general word, so the result can be printed for any
  // such number.
  EXPECT_STREQ(AsmErrorMessage(-70), "Error");
}

TEST(LineSplitting, LabelsAndStatements) {
  const std::string label126(126, 'L');
  // The length is 4 + 247 + 2 = 253, with the blanks inside the expression, where trimming the
  // ends cannot remove them. A further 0 makes it 254 characters but leaves the value at 1, so
  // that case can fail on length alone.
  const std::string statement253 = "DB 1" + std::string(247, ' ') + "+0";
  // Lines are split into label and statement before the assembler asks whether they are active, so
  // a bad label is an error even in a skipped IF block or macro body. What follows the label is
  // not examined there, which is why LD A,((( passes inside a macro.
  const SourceCase cases[] = {
      {"keyword in column 1", " ORG 8000H\nnop\nNOP", {0x00, 0x00}},
      {"keyword with colon is a label", " ORG 8000H\nnop: DB 1\n DW nop", {0x01, 0x00, 0x80}},
      {"126-character label", " ORG 8000H\n" + label126 + " DB 1\n DW " + label126, {0x01, 0x00, 0x80}},
      {"127-character label", " ORG 8000H\n" + label126 + "L DB 1", {}, asmerr::InvalidSymbolName, 2},
      {"X = 5", "X = 5\n ORG 8000H\n DB X", {0x05}},
      {"X=5", " ORG 8000H\nX=5", {}, asmerr::InvalidSymbolName, 2},
      {"asterisk line", " ORG 8000H\n* comment", {}, asmerr::InvalidSymbolName, 2},
      {"semicolon line", "; comment\n ORG 8000H\n DB 1 ; trailing", {0x01}},
      {"digits after the first letter", " ORG 8000H\nL1_2: DB 3\n DW L1_2", {0x03, 0x00, 0x80}},
      {"leading digit", " ORG 8000H\n1ABC NOP", {}, asmerr::InvalidSymbolName, 2},
      {"dot inside a name", " ORG 8000H\nA.B NOP", {}, asmerr::InvalidSymbolName, 2},
      {"TAB after label", " ORG 8000H\nLBL\tDB 9", {0x09}},
      {"TAB-indented", "\tORG 8000H\n\tDB 9", {0x09}},
      {"local before global", " ORG 8000H\n.x NOP", {}, asmerr::LocalBeforeGlobal, 2},
      {"local label", " ORG 8000H\nG NOP\n.x NOP\n DW G.X", {0x00, 0x00, 0x01, 0x80}},
      {"semicolon in quotes ends the statement", " ORG 8000H\n DB \";\"", {}, asmerr::BadExpression, 2},
      {"253-character statement", " ORG 8000H\n " + statement253, {0x01}},
      {"254-character statement", " ORG 8000H\n " + statement253 + "0", {}, asmerr::InstructionTooLong, 2},
      {"split errors inside inactive blocks", " ORG 8000H\n IF 0\n*\n ENDIF", {}, asmerr::InvalidSymbolName, 3},
      {"macro name used", " ORG 8000H\nMYMAC MACRO\n FOO\n ENDM\n MYMAC", {}, asmerr::UnrecognisedInstruction, 5},
      {"ENDM alone", " ORG 8000H\n ENDM", {}, asmerr::EndmOutside, 2},
      {"nested MACRO", " ORG 8000H\n MACRO\n MACRO\n ENDM", {}, asmerr::NestedMacro, 3},
      {"macro body not looked at", " ORG 8000H\nMYM MACRO\n LD A,(((\n ENDM\n DB 1", {0x01}},
      {"macro body split errors", " ORG 8000H\n MACRO\n*\n ENDM", {}, asmerr::InvalidSymbolName, 3},
  };
  for (const SourceCase& c : cases) Check(c);
}

TEST(Symbols, DefinitionRules) {
  // SET is both a directive and an instruction. One operand assigns a value of any size, while
  // "1,A" is the bit instruction and so needs an ORG. In the last case LATER is 8000H + 1 + 2 + 1
  // = 8004H, and the second pass runs SET 1 again, so the first DB still gives 1.
  const SourceCase cases[] = {
      {"redefined", " ORG 8000H\nX NOP\nX NOP", {}, asmerr::SymbolRedefined, 3},
      {"redefined by EQU", "X EQU 1\nX EQU 2", {}, asmerr::SymbolRedefined, 2},
      {"SET symbol changed by EQU", "X SET 1\nX EQU 2", {}, asmerr::CannotChangeType, 2},
      {"EQU without label", " EQU 2", {}, asmerr::SymbolDeclarationRequired, 1},
      {"EQU without operand", "X EQU", {}, asmerr::ExpressionExpected, 1},
      {"EQU bad", "X EQU 1/0", {}, asmerr::MustEvaluate, 1},
      {"EQU string", "X EQU \"AB\"", {}, asmerr::MustEvaluate, 1},
      {"SET without label", " SET 5", {}, asmerr::SymbolDeclarationRequired, 1},
      {"SET instruction needs ORG", "X SET 1,A", {}, asmerr::NoOrg, 1},
      {"SET directive with any value", "X SET 1000\n ORG 8000H\n DW X", {0xE8, 0x03}},
      {"label in REPEAT block", " ORG 8000H\n REPEAT 2\nLB DB 1\n ENDR\n DW LB", {1, 1, 0x00, 0x80}},
      {"SET in every pass", " ORG 8000H\nX SET 1\n DB X\n DW LATER\nX SET 2\n DB X\nLATER",
       {0x01, 0x04, 0x80, 0x02}},
  };
  for (const SourceCase& c : cases) Check(c);

  AsmRun run;
  EXPECT_EQ(run.Assemble(" ORG 8000H\nX NOP\nX NOP\n DW X"), 1);
  EXPECT_EQ(run.Symbol("X"), 0x8000);  // the first definition stays
  // The line with the refused label gives no byte, so its NOP is missing: one NOP is followed
  // directly by the address 8000H, low byte first.
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{0x00, 0x00, 0x80}));
}

TEST(Symbols, BucketsForTheHandOff) {
  AsmRun run;
  ASSERT_EQ(run.Assemble(" ORG 8000H\nzeta NOP\nAlpha NOP\nbeta NOP\nX SET 3\nalphA2 NOP"), 0);
  // X counts as well, although it was made by SET and not by a label.
  EXPECT_EQ(run.assembler.SymbolCount(), 5);
  int seen = 0;
  for (int b = 0; b < 32; ++b) {
    // A bucket holds indexes into Symbols(), not the symbols themselves.
    const auto& bucket = run.assembler.SymbolBuckets()[static_cast<size_t>(b)];
    for (size_t i = 0; i < bucket.size(); ++i) {
      const TAsmSymbol& s = run.assembler.Symbols()[static_cast<size_t>(bucket[i])];
      EXPECT_EQ(TZ80Assembler::BucketOf(s.Name), b);
      ++seen;
    }
  }
  // A symbol missing from the buckets or entered twice would change this total.
  EXPECT_EQ(seen, 5);
  // Bucket of "A": 0x41 AND 31 = 1; names keep their spelling.
  EXPECT_EQ(TZ80Assembler::BucketOf("A"), 1);
  // The lower-case letter is 0x61, and 0x61 AND 31 is also 1, so names that differ only in case
  // share a bucket and can be found in either spelling.
  EXPECT_EQ(TZ80Assembler::BucketOf("a"), 1);
  EXPECT_EQ(run.assembler.FindSymbol("ALPHA")->Name, "Alpha");
  // File index 0 is the main text; included files come after it.
  EXPECT_EQ(run.assembler.FindSymbol("zeta")->FileIndex, 0);
  EXPECT_EQ(run.assembler.FindSymbol("zeta")->Block, run.assembler.OutputBlock());
}

TEST(Conditionals, Nesting) {
  const SourceCase cases[] = {
      {"IF 0/IF 1/ELSE", " ORG 8000H\n IF 0\n IF 1\n ELSE\n DB 1\n ENDIF\n ENDIF\n DB 9", {0x09}},
      {"ELSE of the outer IF", " ORG 8000H\n IF 1\n IF 0\n ENDIF\n ELSE\n DB 1\n ENDIF\n DB 9", {0x09}},
      {"IF 1 inside ELSE", " ORG 8000H\n IF 0\n ELSE\n IF 1\n DB 1\n ENDIF\n ENDIF", {0x01}},
      {"IFNE", " ORG 8000H\n IFNE 0\n DB 1\n ENDIF\n IFEQ 0\n DB 2\n ENDIF", {0x01}},
      {"ELIF acts as ELSE", " ORG 8000H\n IF 0\n DB 1\n ELIF 0\n DB 2\n ENDIF", {0x02}},
      {"IFDEF defined earlier", " ORG 8000H\nX NOP\n IFDEF X\n DB 1\n ENDIF", {0x00, 0x01}},
      {"IFDEF defined later", " ORG 8000H\n IFDEF X\n DB 1\n ENDIF\nX NOP", {0x00}},
      {"IFNDEF", " ORG 8000H\n IFNDEF X\n DB 1\n ENDIF", {0x01}},
      {"IFDEF quoted", " ORG 8000H\nX NOP\n IFDEF 'x'\n DB 1\n ENDIF\n IFDEF <X>\n DB 2\n ENDIF",
       {0x00, 0x01, 0x02}},
      {"IFDEF without name", " IFDEF\n ENDIF", {}, asmerr::SymbolExpected, 1},
      {"IFDEF empty quotes", " IFDEF ''\n ENDIF", {}, asmerr::SymbolExpected, 1},
      {"IFDEF garbage", " IFDEF 'X' Y\n ENDIF", {}, asmerr::Garbage, 1},
      {"IFDEF comma", " IFDEF X,Y\n ENDIF", {}, asmerr::Garbage, 1},
      {"IF without operand", " IF\n ENDIF", {}, asmerr::ExpressionExpected, 1},
      {"IF string", " IF \"AB\"\n ENDIF", {}, asmerr::TypeMismatch, 1},
      {"IF bad", " IF 1/0\n ENDIF", {}, asmerr::BadExpression, 1},
      {"IF undefined", " IF NOSUCH\n ENDIF", {}, asmerr::UndefinedSymbol, 1},
      {"ELSE outside", " ELSE", {}, asmerr::ElseOutside, 1},
      {"ELIF outside", " ELIF", {}, asmerr::ElifOutside, 1},
      {"ENDIF outside", " ENDIF", {}, asmerr::SpuriousEndif, 1},
      {"ELSE twice", " IF 1\n ELSE\n ELSE\n ENDIF", {}, asmerr::EndifExpected, 3},
      {"open IF at the end", " ORG 8000H\n IF 1\n NOP", {}, asmerr::EndifExpected, 3},
      {"open IF after END", " ORG 8000H\n IF 1\n END\n NOP\n ENDIF", {}, asmerr::EndifExpected, 3},
      {"inactive operand not looked at", " ORG 8000H\n IF 0\n IF 1/0\n ENDIF\n ENDIF\n DB 1", {0x01}},
  };
  for (const SourceCase& c : cases) Check(c);

  std::string deep = " ORG 8000H\n";
  for (int i = 0; i < 62; ++i) deep += " IF 1\n";
  deep += " DB 1\n";
  for (int i = 0; i < 62; ++i) deep += " ENDIF\n";
  Check({"62 levels", deep, {0x01}});
  Check({"63 levels", " IF 1\n" + deep + " ENDIF", {}, asmerr::IfStackFull, 64});
}

TEST(Repeat, BlockAndSingleLine) {
  // Only the first comma after REPEAT ends the count; later ones belong to the repeated statement,
  // so "2,DB 1,2" gives 1, 2 twice. Counts run from 1 to 65536, and the largest is tried with an
  // empty body so that no memory is used up.
  const SourceCase cases[] = {
      {"block", " ORG 8000H\n REPEAT 3\n DB 1\n ENDR", {1, 1, 1}},
      {"nested blocks", " ORG 8000H\n REPT 2\n DB 1\n REP 2\n DB 2\n ENDREP\n ENDREPEAT", {1, 2, 2, 1, 2, 2}},
      {"single line", " ORG 8000H\n REPEAT 2, NOP", {0, 0}},
      {"single line with operands", " ORG 8000H\n REPEAT 2,DB 1,2", {1, 2, 1, 2}},
      {"nested single line", " ORG 8000H\n REPEAT 2, REPEAT 2, NOP", {}, asmerr::NestedSingleRepeat, 2},
      {"no count", " ORG 8000H\n REPEAT", {}, asmerr::ImmediateDataExpected, 2},
      {"count 0", " ORG 8000H\n REPEAT 0\n ENDR", {}, asmerr::InvalidRepeatCount, 2},
      {"count 65537", " ORG 8000H\n REPEAT 65537\n ENDR", {}, asmerr::InvalidRepeatCount, 2},
      {"comma and nothing", " ORG 8000H\n REPEAT 2,", {}, asmerr::BadRepeat, 2},
      {"garbage", " ORG 8000H\n REPEAT 2 3", {}, asmerr::BadExpression, 2},
      {"ENDR alone", " ORG 8000H\n ENDR", {}, asmerr::SpuriousEndr, 2},
      {"ENDR garbage", " ORG 8000H\n REPEAT 2\n ENDR X", {}, asmerr::Garbage, 3},
      {"open REPEAT", " ORG 8000H\n REPEAT 2\n NOP", {}, asmerr::EndrExpected, 3},
      {"forward count", " ORG 8000H\n REPEAT N\n DB 1\n ENDR\nN EQU 2", {1, 1}},
      {"count 65536", " ORG 0C000H\n REPEAT 65536\n ENDR\n DB 5", {5}},
  };
  for (const SourceCase& c : cases) Check(c);

  std::string deep = " ORG 8000H\n";
  for (int i = 0; i < 63; ++i) deep += " REPEAT 1\n";
  deep += " DB 1\n";
  for (int i = 0; i < 63; ++i) deep += " ENDR\n";
  Check({"63 levels", deep, {0x01}});
  Check({"64 levels", " ORG 8000H\n REPEAT 1\n" + deep.substr(11) + " ENDR", {}, asmerr::RepeatStackFull, 65});
}

// Each repetition of a single-line REPEAT is reported on its own: its own
// start and its own bytes, never the bytes of earlier repetitions again.
TEST(Repeat, SingleLineEmitsEachRepetition) {
  AsmRun run;
  ASSERT_EQ(run.Assemble(" ORG 8000H\n REPEAT 3,NOP\n REPEAT 2,LD A,1"), 0);
  // The ORG line reports 0 bytes. Then come three NOPs of 1 byte and two loads of 2 bytes, each
  // starting where the one before ended.
  std::vector<std::pair<int, int>> expected = {{0x8000, 0}, {0x8000, 1}, {0x8001, 1}, {0x8002, 1},
                                               {0x8003, 2}, {0x8005, 2}};
  EXPECT_EQ(run.emitted, expected);
  int total = 0;
  for (auto& e : run.emitted) total += e.second;
  // This is 3 * 1 + 2 * 2. If each report also held the earlier repetitions, the NOPs alone would
  // add up to 1 + 2 + 3 = 6.
  EXPECT_EQ(total, 7);

  // $ is the address of each repetition, as in the block form.
  AsmRun dollar;
  ASSERT_EQ(dollar.Assemble(" ORG 8000H\n REPEAT 2,DW $\n REPEAT 2\n DW $\n ENDR"), 0);
  EXPECT_EQ(dollar.Written(), (std::vector<uint8_t>{0x00, 0x80, 0x02, 0x80, 0x04, 0x80, 0x06, 0x80}));
}

TEST(Struct, FieldsAndErrors) {
  AsmRun run;
  EXPECT_EQ(run.Assemble("POINT STRUCT\nX DEFS 1\n ENDSTRUCT\n ORG 8000H"), 1);
  // DEFS needs an address even inside a structure.
  EXPECT_EQ(run.FirstCode(), asmerr::NoOrg);
  EXPECT_EQ(run.FirstLine(), 2);

  AsmRun ok;
  // The field sizes 1, 2 and 2 put X, Y and ZZ at 0, 1 and 3 and make sizeof 5. The structure
  // takes no room in the output, so the local label after it is at 8001H, right behind the first
  // NOP.
  ASSERT_EQ(ok.Assemble(" ORG 8000H\nG NOP\nPOINT STRUCT\nX DEFS 1\n.Y DEFS 2\nZZ DEFSW 1\n ENDSTRUCT\n"
                        ".l NOP\n DB POINT.X, POINT.y, POINT.ZZ, POINT.sizeof\n DW .l"),
            0);
  EXPECT_EQ(ok.Written(), (std::vector<uint8_t>{0x00, 0x00, 0, 1, 3, 5, 0x01, 0x80}));

  AsmRun labels;
  // STRUCT 10 starts the offsets at 10, and OFFSET and AT both set a new one. ALIGN 16 takes 30 up
  // to 32. SIZEOF is the final offset, 32, and not the distance of 22 from the start.
  ASSERT_EQ(labels.Assemble(" ORG 8000H\nS STRUCT 10\nF1\n OFFSET 20\nF2\n AT 30\nF3\n ALIGN 16\nF4\n"
                            " ENDSTRUC\n DB S.F1, S.F2, S.F3, S.F4, S.SIZEOF"),
            0);
  EXPECT_EQ(labels.Written(), (std::vector<uint8_t>{10, 20, 30, 32, 32}));

  // Fields made from labels alone work before any ORG, unlike DEFS fields. OFFSET and AT exist
  // only inside a structure and are unknown directives elsewhere.
  const SourceCase cases[] = {
      {"STRUCT without label", " STRUCT", {}, asmerr::SymbolDeclarationRequired, 1},
      {"nested STRUCT", "S STRUCT\nT STRUCT", {}, asmerr::NestedStruct, 2},
      {"ENDSTRUCT outside", " ENDSTRUCT", {}, asmerr::EndstructOutside, 1},
      {"OFFSET outside", " OFFSET 5", {}, asmerr::UnrecognisedDirective, 1},
      {"AT outside", " AT 5", {}, asmerr::UnrecognisedDirective, 1},
      {"OFFSET without operand", "S STRUCT\n OFFSET", {}, asmerr::ExpressionExpected, 2},
      {"OFFSET garbage", "S STRUCT\n OFFSET 1 2", {}, asmerr::BadExpression, 2},
      {"STRUCT garbage", "S STRUCT 1,2", {}, asmerr::Garbage, 1},
      {"instruction inside", " ORG 8000H\nS STRUCT\n NOP\n ENDSTRUCT", {}, asmerr::NotInStruct, 3},
      {"DEFB inside", " ORG 8000H\nS STRUCT\n DB 1\n ENDSTRUCT", {}, asmerr::NotInStruct, 3},
      {"ORG inside", " ORG 8000H\nS STRUCT\n ORG 9000H\n ENDSTRUCT", {}, asmerr::NotInStruct, 3},
      {"label fields before ORG", "S STRUCT\nF1\n OFFSET 4\nF2\n ENDSTRUCT\n ORG 8000H\n DB S.F2", {0x04}},
      {"no bytes written", " ORG 8000H\nS STRUCT\nFLD DEFS 4\n ENDSTRUCT\n DB S.FLD", {0x00}},
  };
  for (const SourceCase& c : cases) Check(c);
}

TEST(BaseAndLoad, LogicalAddress) {
  AsmRun run;
  // BASE and LOAD change the address that labels and $ see, while the bytes go on from 8000H
  // without a gap.
  ASSERT_EQ(run.Assemble(" ORG 8000H\n BASE 0C000H\nL1 JP L1\n LOAD 0D000H\nL2 DW $\n ALIGN 8\nL3 DB 1"), 0);
  EXPECT_EQ(run.Symbol("L1"), 0xC000);
  EXPECT_EQ(run.Symbol("L2"), 0xD000);
  EXPECT_EQ(run.Symbol("L3"), 0xD008);  // ALIGN measures the address labels take
  // After DW the label address is D002H, so ALIGN 8 adds six bytes of FFH to reach D008H. Measured
  // from the output address, 8005H, it would have added only three.
  EXPECT_EQ(run.Written(), (std::vector<uint8_t>{0xC3, 0x00, 0xC0, 0x00, 0xD0, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0x01}));
  // Emit calls give where each line's bytes went and how many there were;
  // BASE and LOAD lines write nothing.
  std::vector<std::pair<int, int>> expected = {{0x8000, 0}, {0x8000, 0}, {0x8000, 3}, {0x8003, 0},
                                               {0x8003, 2}, {0x8005, 6}, {0x800B, 1}};
  EXPECT_EQ(run.emitted, expected);
}

TEST(End, StopsTheFile) {
  Check({"END", " ORG 8000H\n DB 1\n END\n DB 2", {0x01}});
  // END is among the statements that need an address, so a source with nothing else in it fails.
  Check({"END needs ORG", " END", {}, asmerr::NoOrg, 1});
}

}  // namespace
}  // namespace talvoc::test
