// The BASIC compiler's front end and code generation: statements, labels,
// variables and constants collected, expressions in reverse Polish order,
// the text generated, and what is left uncompiled. Whether the code does
// what the interpreter does is checked on the ROM (basic_compiler_rom_test).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "assembler/basic_compiler.h"
#include "basic/keywords.h"
#include "basic/program_fixture.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"

namespace talvoc::test {
namespace {

// A program area from typed lines ("10 LET a=1").
std::string Program(const std::vector<std::string>& lines) {
  // Lines are appended in the order given and nothing here sorts them by number.
  std::string area;
  for (const std::string& line : lines) {
    // The first blank parts the number from the text: "10 LET a=1" gives 10 and "LET a=1".
    // std::stoi throws if what stands before it is not a number.
    const size_t blank = line.find(' ');
    area += talvoc::testing::TypedLine(std::stoi(line.substr(0, blank)), line.substr(blank + 1));
  }
  return area;
}

// One statement as the compiler holds it: tokens, hidden numbers, no
// blanks, lower case.
std::string Statement(const std::string& text) {
  // Only the first statement is returned, so text with a colon outside quotes is cut there.
  // front() needs at least one statement, even when a failed conversion has been replaced by empty
  // text.
  basic::ExactLiteralConverter conv;
  auto body = basic::InsertHiddenNumbers(basic::TokeniseLine(text), conv);
  return TBasicCompiler::SplitStatements(body.value_or("")).front();
}

// Writes one item as a short word for the tables below. A number is decoded from its five bytes,
// so the value is shown and not the typed text. A string constant is a single quotation mark and
// its index, so "x"+"y"+"x" reads "0 "1 + "0 + and shows that equal texts share one constant.
std::string Shown(const RpnItem& item) {
  switch (item.kind) {
    case RpnItem::Kind::Number: return basic::FormatSpectrumNumber(basic::SpectrumToFloat(item.bytes));
    case RpnItem::Kind::String: return "\"" + std::to_string(item.index);
    case RpnItem::Kind::Variable: return item.name;
    case RpnItem::Kind::Operator: break;
  }
  // Unary minus has its own operator code and needs its own word, or a- -b would show the same
  // sign twice and hide which operator is which.
  if (item.op == kUnaryMinus) return "neg";
  // Codes from kFirstToken on are keywords such as AND or <=. Those below it are plain characters
  // such as + and *.
  if (item.op >= basic::kFirstToken) return std::string(basic::TokenKeyword(item.op));
  return std::string(1, static_cast<char>(item.op));
}

// The expression's items, blank-separated; "fails" when it is refused.
std::string Rpn(const std::string& text) {
  // A new compiler for each expression keeps the string indexes independent of earlier rows.
  TBasicCompiler c;
  const std::string s = Statement(text);
  size_t pos = 0;
  std::vector<RpnItem> items;
  // Where the parser stopped is not looked at here; TerminatorsEndTheExpressionAndStay checks
  // that.
  if (!c.ExpressionToRPN(s, pos, items)) return "fails";
  std::string r;
  for (const RpnItem& item : items) r += (r.empty() ? "" : " ") + Shown(item);
  return r;
}

// Runs the whole compilation and keeps only the lines, dropping Ok, Message and the list of
// uncompiled statements.
AsmText Compiled(const std::vector<std::string>& lines) { return CompileProgramArea(Program(lines)).Lines; }

// Ends every line with a line feed, so a search can span several lines or pin the end of one:
// "String10\n" does not match a longer name.
std::string Joined(const AsmText& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The lines of the block that starts with the label.
AsmText Block(const AsmText& out, const std::string& label) {
  // An unknown label gives an empty block, which is why callers check the size before they index.
  AsmText block;
  // The colon belongs to the search: without it "Line10" would also match "Line10_1:".
  auto it = std::find_if(out.begin(), out.end(), [&](const std::string& l) { return l.starts_with(label + ":"); });
  for (; it != out.end(); ++it) {
    // The label line itself starts with "Line", so the end is only looked for once the block holds
    // something.
    if (!block.empty() && (it->starts_with("Line") || it->find("END OF PROGRAM") != std::string::npos)) break;
    block.push_back(*it);
  }
  return block;
}

// The labels of the run-time routines, in the order they were emitted.
std::vector<std::string> Routines(const AsmText& out) {
  // Serves only as a filter. The result follows the order of the output, not the order of this
  // list.
  static const std::vector<std::string> known = {
      "DoNext",           "UpdateFORVar",     "StackStringVar",       "StackNumericVar", "UpdateNumVar",
      "UpdateStrVar",     "UpdateJumpTableAdd", "GetStackedNumber",   "GetTwoStackedNumbers",
      "ReclaimStackItem", "StackShortInt",    "NegateStackItem",      "RNDReplacement",  "CleanWorkspace"};
  std::vector<std::string> found;
  for (const std::string& l : out) {
    // Everything before the first colon must equal a known name, so an indented CALL to a routine
    // is not counted as its label.
    const size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    const std::string label = l.substr(0, colon);
    if (std::find(known.begin(), known.end(), label) != known.end()) found.push_back(label);
  }
  return found;
}

TEST(BasicCompilerFrontEnd, StatementsLabelsVariablesAndStrings) {
  TBasicCompiler c;
  c.Compile(Program({"10 LET a=1: LET b$=\"x\": FOR i=1 TO 3: NEXT i"}));
  // The first statement of a line has the bare line number as its label; later ones add a suffix
  // that counts from 1.
  EXPECT_EQ(c.CompilerLabels, (std::vector<std::string>{"10", "10_1", "10_2", "10_3"}));
  // The prefix tells the kinds apart: * for a variable set by LET, F for a FOR variable. A string
  // variable has _str in place of the $.
  EXPECT_EQ(c.CompilerVars, (std::vector<std::string>{"*a", "*b_str", "Fi"}));
  EXPECT_EQ(c.CompilerStrings, (std::vector<std::string>{"x"}));

  // A FOR on a variable first set by LET makes it a FOR variable.
  c.Compile(Program({"10 LET i=0: LET n=2", "20 FOR i=1 TO n: NEXT i"}));
  // The same compiler is used again and a and b$ are gone, so Compile starts with empty tables.
  // The entry for i now comes after n, although LET i=0 stands first in the program.
  EXPECT_EQ(c.CompilerVars, (std::vector<std::string>{"*n", "Fi"}));
}

TEST(BasicCompilerFrontEnd, SplittingIntoStatements) {
  struct Case {
    const char* line;
    std::vector<std::string> statements;  // as listed
  };
  // A colon splits only outside quotes, and a doubled quotation mark does not end the string. IF
  // and REM keep the rest of their line, colons included, because what follows THEN depends on the
  // condition and what follows REM is text.
  const Case cases[] = {
      {"LET A=1: PRINT \"X\"", {"LET a=1", "PRINT \"X\""}},
      {"PRINT \"a:b\": LET x=1", {"PRINT \"a:b\"", "LET x=1"}},
      {"PRINT \"a\"\":b\": LET x=1", {"PRINT \"a\"\":b\"", "LET x=1"}},
      {"IF a THEN LET b=1: LET c=2", {"IF a THEN LET b=1: LET c=2"}},
      {"REM x: LET a=1", {"REM x: LET a=1"}},
      {"LET a=1: REM x: y", {"LET a=1", "REM x: y"}},
  };
  for (const Case& c : cases) {
    basic::ExactLiteralConverter conv;
    const std::string body = basic::InsertHiddenNumbers(basic::TokeniseLine(c.line), conv).value_or("");
    std::vector<std::string> listed;
    // Statements are held as tokens without blanks, so they are listed again before the
    // comparison. The rows therefore show lower case variable names and normal spacing.
    for (const std::string& s : TBasicCompiler::SplitStatements(body)) listed.push_back(basic::DeTokeniseLine(s));
    EXPECT_EQ(listed, c.statements) << c.line;
  }
}

TEST(BasicCompilerFrontEnd, ExpressionsInReversePolishOrder) {
  struct Case {
    const char* text;
    const char* rpn;
  };
  // Each row gives the order in which values are stacked and operators applied. 8 2 - 1 - makes 5,
  // where grouping from the right would make 7; 2 3 ^ 2 ^ makes 64 and not 512. With 2 2 ^ neg the
  // result is -4, since the power is taken before the sign.
  const Case cases[] = {
      {"2+3*4", "2 3 4 * +"},
      {"(2+3)*4", "2 3 + 4 *"},
      {"-x", "x neg"},
      {"10-2", "10 2 -"},
      {"-2", "-2"},
      // Equal precedences group from the left.
      {"8-2-1", "8 2 - 1 -"},
      {"2^3^2", "2 3 ^ 2 ^"},
      {"16/4/2", "16 4 / 2 /"},
      // Unary minus: its own operator, priority 9; a sign folds into a
      // literal unless ^ follows.
      {"2*-x", "2 x neg *"},
      {"a*-2", "a -2 *"},
      {"-2^2", "2 2 ^ neg"},
      {"2^-1", "2 -1 ^"},
      {"a- -b", "a b neg -"},
      {"+3", "3"},
      // Functions bind first, innermost first; NOT below comparisons.
      {"INT PEEK x+1", "x PEEK INT 1 +"},
      {"NOT a=b", "a b = NOT"},
      {"RND-1", "RND 1 -"},
      {"PI*2", "PI 2 *"},
      {"a$+CHR$ 65", "a_str 65 CHR$ +"},
      {"\"x\"+\"y\"+\"x\"", "\"0 \"1 + \"0 +"},
      {"1<=2 AND 3<>4 OR 0", "1 2 <= 3 4 <> AND 0 OR"},
      {"total*2", "total 2 *"},
      // Not expressions the compiler takes.
      {"2+", "fails"},
      {"*3", "fails"},
      {"(1+2", "fails"},
      {"a(1)", "fails"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rpn(c.text), c.rpn) << c.text;
}

TEST(BasicCompilerFrontEnd, TerminatorsEndTheExpressionAndStay) {
  struct Case {
    std::string text;
    uint8_t stop;
  };
  // A function keyword where an operator is due ends the expression as well: "2 ABS 1" stops at
  // ABS and still counts as a success.
  const Case cases[] = {
      {"1+a,2", ','}, {"1:2", ':'}, {"1 TO 2", basic::TokTo}, {"x STEP 2", basic::TokStep},
      {"a THEN", basic::TokThen}, {"1)", ')'}, {"2 ABS 1", 189},
  };
  for (const Case& c : cases) {
    TBasicCompiler compiler;
    basic::ExactLiteralConverter conv;
    // Statement() is no use here, as it would cut "1:2" at the colon and lose the very terminator
    // under test.
    const std::string s = basic::InsertHiddenNumbers(basic::TokeniseLine(c.text), conv).value_or("");
    size_t pos = 0;
    std::vector<RpnItem> items;
    std::string compact;  // without blanks, as statements are held
    for (char ch : s) {
      // This drops every byte of value 32, those of the hidden numbers included. Literals in the
      // table must therefore have no such byte in their five: 1 and 2 have none, 32 would.
      if (ch != ' ') compact += ch;
    }
    EXPECT_TRUE(compiler.ExpressionToRPN(compact, pos, items)) << c.text;
    // Must be an ASSERT, because the next line indexes with pos.
    ASSERT_LT(pos, compact.size()) << c.text;
    // The position is on the terminator and not behind it, so the caller can still see what ended
    // the expression.
    EXPECT_EQ(static_cast<uint8_t>(compact[pos]), c.stop) << c.text;
  }
}

TEST(BasicCompilerFrontEnd, StringLiteralsAndNumbersAsStored) {
  TBasicCompiler c;
  // A doubled quotation mark is one quotation mark of the text.
  const std::string s = "\"say \"\"hi\"\"\"+";
  size_t pos = 0;
  // The result is the index of the constant, 0 for the first one stored.
  EXPECT_EQ(c.ReadStringLiteral(s, pos), 0);
  EXPECT_EQ(c.CompilerStrings.front(), "say \"hi\"");
  // The text has 13 characters and pos ends at 12, on the +, just behind the closing quotation
  // mark.
  EXPECT_EQ(pos, s.size() - 1);

  // The bytes hidden after a literal are the number, whatever its text.
  const std::string hidden = "5" + std::string(1, basic::kNumberMarker) + std::string("\x81\x11\x22\x33\x44", 5);
  pos = 0;
  // The result begins at index 2, behind the digit and the marker, and pos ends behind all five
  // bytes.
  EXPECT_EQ(TBasicCompiler::ReadNumberLiteral(hidden, pos), hidden.substr(2));
  EXPECT_EQ(pos, hidden.size());

  struct Case {
    const char* let;
    std::string bytes;  // the 5 bytes the code stacks
  };
  basic::ExactLiteralConverter conv;
  // The byte strings are built with an explicit length of 5, since without it a string that begins
  // with \x00 would come out empty.
  const Case cases[] = {
      {"LET a=0.99999999999", conv.Convert("0.99999999999")},
      {"LET a=1e-50", conv.Convert("1e-50")},
      {"LET a=PI", std::string("\x82\x49\x0F\xDA\xA2", 5)},
      {"LET a=-2", std::string("\x00\xFF\xFE\xFF\x00", 5)},
  };
  for (const Case& cs : cases) {
    const AsmText out = Compiled({std::string("10 ") + cs.let});
    const std::string text = Joined(Block(out, "Line10"));
    auto u = [&](int i) { return std::to_string(static_cast<uint8_t>(cs.bytes[i])); };
    // Joins two neighbouring bytes with the lower one first, as a Z80 register pair is stored in
    // memory.
    auto word = [&](int i) {
      return std::to_string(static_cast<uint8_t>(cs.bytes[i]) + 256 * static_cast<uint8_t>(cs.bytes[i + 1]));
    };
    // The short form needs a zero in both the first and the fourth byte, which leaves the sign
    // byte for E and the low byte for D. -2 has 255 as its fourth byte and so takes the long form:
    // A is 0, DE is 255+256*254 = 65279 and BC is 255.
    if (cs.bytes[0] == 0 && cs.bytes[3] == 0) {
      EXPECT_NE(text.find("   LD   DE," + word(1) + "\n   CALL StackShortInt"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("   LD   A," + u(0)), std::string::npos) << text;
      EXPECT_NE(text.find("   LD   DE," + word(1) + "\n   LD   BC," + word(3)), std::string::npos) << text;
    }
  }
}

TEST(BasicCompilerFrontEnd, NegatingStoredNumbers) {
  struct Case {
    std::string in, out;
  };
  // A first byte of 0 marks a whole number: a sign byte, then 16 bits in two's complement, low
  // byte first. So 65535 (FF FF) becomes 65536-65535 = 1 with sign FF, and zero must keep sign 0.
  // In the other rows the sign is the top bit of the second byte, so C9 becomes 49 and 00 becomes
  // 80.
  const Case cases[] = {
      {std::string("\x00\x00\x02\x00\x00", 5), std::string("\x00\xFF\xFE\xFF\x00", 5)},
      {std::string("\x00\xFF\xFE\xFF\x00", 5), std::string("\x00\x00\x02\x00\x00", 5)},
      {std::string("\x00\x00\xFF\xFF\x00", 5), std::string("\x00\xFF\x01\x00\x00", 5)},
      {std::string("\x00\x00\x00\x00\x00", 5), std::string("\x00\x00\x00\x00\x00", 5)},
      {std::string("\x80\x00\x00\x00\x00", 5), std::string("\x80\x80\x00\x00\x00", 5)},
      {std::string("\x82\xC9\x0F\xDA\xA2", 5), std::string("\x82\x49\x0F\xDA\xA2", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NegateSpectrumBytes(c.in), c.out);
    // Checks the same result by value. The zero row passes too, as -0.0 compares equal to 0.0.
    EXPECT_EQ(basic::SpectrumToFloat(NegateSpectrumBytes(c.in)), -basic::SpectrumToFloat(c.in));
  }
}

TEST(BasicCompilerCode, BorderTwo) {
  const AsmText out = Compiled({"10 BORDER 2"});
  // The output assembles where it is meant to run.
  ASSERT_GE(out.size(), 2u);
  // CLEAR goes one below the ORG address, which keeps BASIC's memory under the code.
  EXPECT_NE(out[0].find("CLEAR 39999"), std::string::npos);
  EXPECT_EQ(out[1], "   ORG  40000");
  const AsmText block = Block(out, "Line10");
  ASSERT_GE(block.size(), 6u);
  // Label and colon take 7 characters, so 32 blanks put the semicolon in column 40. The counts
  // below add up to 39 in the same way, for example 21+18 for the CALL.
  EXPECT_EQ(block[0], "Line10:" + std::string(32, ' ') + "; BORDER 2");
  // 512 is 2*256: the value 2 in D and the sign byte 0 in E.
  EXPECT_EQ(block[1], "   LD   DE,512");
  EXPECT_EQ(block[2], "   CALL StackShortInt" + std::string(18, ' ') + "; Stack Signed Word (2)");
  EXPECT_EQ(block[4], "   CALL $2294" + std::string(26, ' ') + "; [ROM] BORDER Command");
  const std::string text = Joined(out);
  EXPECT_NE(text.find("   RET" + std::string(33, ' ') + "; END OF PROGRAM\n"), std::string::npos);
  // Only routines the program needs are emitted, and without variables there is no allocator
  // either.
  EXPECT_EQ(Routines(out), (std::vector<std::string>{"StackShortInt"}));
  EXPECT_EQ(text.find("AllocateVars"), std::string::npos);
}

TEST(BasicCompilerCode, CommentsStandAtColumnForty) {
  const AsmText out = Compiled({"10 LET a$=\"a;b\": LET b=PI*RND: FOR i=1 TO 2: LET c=-b: NEXT i",
                                "20 POKE 50000,PEEK 1: PAUSE 1: GO TO 10: PRINT \"x;y\""});
  for (const std::string& line : out) {
    // A semicolon inside quotes is data, as in DEFB "x;y", so quotes are tracked up to the first
    // real comment.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == ';' && !quoted) {
        // Index 39 is column 40. A long instruction may push its comment further right, but none
        // may start earlier.
        EXPECT_GE(i, 39u) << line;
        // Past this point comes listing text, which may hold semicolons and quotes of its own.
        break;
      }
    }
  }
}

TEST(BasicCompilerCode, RoutinesComeInTheirOrderWithThoseTheyNeed) {
  struct Case {
    std::vector<std::string> program;
    std::vector<std::string> routines;
  };
  // The lists cover routines needed directly and those that come along with them. The string row
  // has no number routines, and PRINT, which is left uncompiled, brings in none.
  const Case cases[] = {
      {{"10 FOR i=1 TO 2: NEXT i"},
       {"DoNext", "UpdateFORVar", "UpdateNumVar", "ReclaimStackItem", "StackShortInt"}},
      {{"10 LET a$=\"x\": LET b$=a$"},
       {"StackStringVar", "UpdateStrVar", "UpdateJumpTableAdd", "CleanWorkspace"}},
      {{"10 LET a=1: LET b=a*-a: LET c=INT RND"},
       {"StackNumericVar", "UpdateNumVar", "GetStackedNumber", "GetTwoStackedNumbers", "ReclaimStackItem",
        "StackShortInt", "NegateStackItem", "RNDReplacement"}},
      // FOR without STEP stacks the step 1 itself.
      {{"10 LET a=1: LET b=2: FOR i=a TO b: NEXT i"},
       {"DoNext", "UpdateFORVar", "StackNumericVar", "UpdateNumVar", "ReclaimStackItem", "StackShortInt"}},
      {{"10 PRINT 1"}, {}},
  };
  // The whole list is compared, so a missing, surplus or misplaced routine fails.
  for (const Case& c : cases) EXPECT_EQ(Routines(Compiled(c.program)), c.routines) << c.program[0];
}

TEST(BasicCompilerCode, StatementTexts) {
  struct Case {
    const char* line;
    const char* label;
    std::vector<std::string> wanted;  // lines that must be in the block, in order
  };
  // Small constants show up as value*256: 5 is 1280 and 3 is 768. A FOR that has nothing to do
  // jumps behind its NEXT, to Line10_3 when a statement follows and to ProgramEnd when none does.
  const Case cases[] = {
      // GO TO goes to the first line from its number on, as the ROM does.
      {"10 GO TO 1000: PRINT 1", "Line10", {"   JP ProgramEnd"}},
      {"10 GO TO 10", "Line10", {"   JP Line10"}},
      {"10 GO TO 5.4", "Line10", {"   JP Line10"}},
      {"10 LET x=5*3", "Line10",
       {"   LD   DE,1280", "   LD   DE,768", "   CALL GetTwoStackedNumbers", "   CALL $30CA", "   CALL UpdateNumVar"}},
      // A comparison combines its operands with the calculator.
      {"10 LET x=5>3", "Line10", {"   LD   DE,1280", "   LD   DE,768", "   LD   B,$0C", "   RST  28H", "   DEFB $0C"}},
      {"10 LET a$=\"q\": LET a$=a$+\"r\"", "Line10_1",
       {"   LD   HL,(Var_a_str)", "   CALL StackStringVar", "   LD   HL,String1", "   CALL $359C",
        "   LD   DE,(Var_a_str)", "   LD   BC,Var_a_str", "   PUSH BC", "   CALL UpdateStrVar"}},
      {"10 POKE 50000,1: FOR i=1 TO 2: NEXT i", "Line10_1",
       {"   LD   DE,(Var_i)", "   LD   BC,Line10_2", "   CALL UpdateFORVar", "   JP   C,ProgramEnd"}},
      {"10 FOR i=1 TO 2: PAUSE 1: NEXT i: BORDER 1", "Line10_2",
       {"   LD   HL,(Var_i)", "   CALL DoNext"}},
      {"10 FOR i=1 TO 2: PAUSE 1: NEXT i: BORDER 1", "Line10", {"   JP   C,Line10_3"}},
  };
  for (const Case& c : cases) {
    const AsmText block = Block(Compiled({c.line}), c.label);
    // Kept across the wanted lines: each search starts where the last one ended, which enforces
    // the order but allows other lines in between.
    size_t at = 0;
    for (const std::string& want : c.wanted) {
      while (at < block.size() && !block[at].starts_with(want)) ++at;
      // Reaching the end of the block means the line was not found, and the rows after it then
      // fail too.
      EXPECT_LT(at, block.size()) << c.line << ": " << want << "\n" << Joined(block);
    }
  }
}

TEST(BasicCompilerCode, UncompiledStatementsKeepTheirTextOnly) {
  struct Case {
    std::vector<std::string> program;
    const char* label;
    const char* comment;  // the listing after the label
    const char* keyword;
    std::vector<std::string> vars;  // what the compiled statements allocate
  };
  // Leaving a statement out can spread. INPUT b is not compiled, so nothing sets b and LET a=b
  // goes; then nothing sets a and LET c=a goes too. In the last row the FOR is lost because of n,
  // and its NEXT goes with it. A FOR also needs a NEXT of its own outside an IF.
  const Case cases[] = {
      {{"10 IF a THEN LET b=1: LET c=2"}, "Line10", "IF a THEN LET b=1: LET c=2", "IF", {}},
      {{"10 REM x: LET a=1"}, "Line10", "REM x: LET a=1", "REM", {}},
      {{"10 LET a=ABS 1"}, "Line10", "LET a=ABS 1", "LET", {}},
      {{"10 PRINT 1: LET a=1"}, "Line10", "PRINT 1", "PRINT", {"*a"}},
      {{"10 DIM b(5)"}, "Line10", "DIM b(5)", "DIM", {}},
      {{"10 LET a=1: LET c=b(1)"}, "Line10_1", "LET c=b(1)", "LET", {"*a"}},
      {{"10 LET a$=\"x\": LET c=a$=a$"}, "Line10_1", "LET c=a$=a$", "LET", {"*a_str"}},
      {{"10 LET a=1: GO TO a"}, "Line10_1", "GO TO a", "GO TO", {"*a"}},
      {{"10 NEXT i"}, "Line10", "NEXT i", "NEXT", {}},
      {{"10 FOR i=1 TO 2: PRINT i"}, "Line10", "FOR i=1 TO 2", "FOR", {}},
      {{"10 FOR i=1 TO 2: IF 1 THEN NEXT i"}, "Line10", "FOR i=1 TO 2", "FOR", {}},
      // A variable no compiled statement sets cannot be read.
      {{"10 INPUT b: LET a=b: LET c=a"}, "Line10_1", "LET a=b", "LET", {}},
      {{"10 INPUT b: LET a=b: LET c=a"}, "Line10_2", "LET c=a", "LET", {}},
      {{"10 INPUT n: FOR i=1 TO n: NEXT i"}, "Line10_2", "NEXT i", "NEXT", {}},
  };
  for (const Case& c : cases) {
    TBasicCompiler compiler;
    compiler.Compile(Program(c.program));
    const AsmText block = Block(compiler.CompilerOutput, c.label);
    // Exactly three lines: the label with the listing, the notice and a blank line. More would
    // mean that some code was generated.
    ASSERT_EQ(block.size(), 3u) << c.program[0] << "\n" << Joined(block);
    // The padding depends on the label: Line10_1 has 8 characters, the colon is one more and 30
    // blanks make up the 39.
    EXPECT_EQ(block[0], std::string(c.label) + ":" + std::string(39 - std::strlen(c.label) - 1, ' ') + "; " + c.comment);
    EXPECT_EQ(block[1], std::string(39, ' ') + "; [Uncompiled " + c.keyword + " Statement]");
    EXPECT_EQ(block[2], "");
    // A statement that is left out must not allocate its variable, or the program would reserve
    // space nothing sets.
    EXPECT_EQ(compiler.CompilerVars, c.vars) << c.program[0];
  }
}

TEST(BasicCompilerCode, TheStatementsLeftOutAreListedForTheUser) {
  const CompiledBasic r = CompileProgramArea(Program({"10 INPUT b: LET a=b: LET c=1", "20 IF c>5 THEN GO TO 40: PRINT 2",
                                                      "30 REM nothing to run", "40 BORDER 2: GO SUB 10: :RETURN"}));
  ASSERT_TRUE(r.Ok);
  std::vector<std::string> left;
  for (const UncompiledStatement& s : r.Uncompiled)
    left.push_back(std::to_string(s.Line) + ":" + std::to_string(s.Statement) + " " + s.Keyword);
  // A LET that reads a variable nothing compiled sets is left out too; a
  // REM and an empty statement do nothing and are not listed.
  EXPECT_EQ(left, (std::vector<std::string>{"10:1 INPUT", "10:2 LET", "20:1 IF", "40:2 GO SUB", "40:4 RETURN"}));
  EXPECT_EQ(UncompiledLogLines(r.Uncompiled)[2], "Not compiled: 20:1 IF");

  // A long list is cut in the box; the log keeps every one.
  std::vector<std::string> prints;
  // Fourteen lines with one uncompiled statement each, two more than the message shows.
  for (int line = 1; line <= 14; ++line) prints.push_back(std::to_string(line) + " PRINT " + std::to_string(line));
  const CompiledBasic many = CompileProgramArea(Program(prints));
  ASSERT_EQ(many.Uncompiled.size(), 14u);
  EXPECT_EQ(UncompiledLogLines(many.Uncompiled).size(), 14u);
  const std::string text = UncompiledMessage(many.Uncompiled);
  // The message separates its lines with \r. Twelve entries are shown and 14-12 = 2 are only
  // counted.
  EXPECT_NE(text.find("\r12:1 PRINT\r... and 2 more (the log lists them all)\r\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("13:1"), std::string::npos);

  EXPECT_TRUE(CompileProgramArea(Program({"10 BORDER 1", "20 REM only"})).Uncompiled.empty());
}

TEST(BasicCompilerCode, StringConstants) {
  struct Case {
    std::string text;
    std::vector<std::string> operands;
  };
  // Each constant starts with its length, low byte then high byte. Quotation marks, semicolons,
  // backslashes and codes from 127 up are written as numbers outside the quoted parts; an empty
  // text is just its length.
  const Case cases[] = {
      {"", {"0,0"}},
      {"x", {"1,0,\"x\""}},
      {"a;b", {"3,0,\"a\",59,\"b\""}},
      {"say \"hi\"", {"8,0,\"say \",34,\"hi\",34"}},
      {"a\\b\x7f\x90", {"5,0,\"a\",92,\"b\",127,144"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DefbOperands(c.text), c.operands) << c.text;

  // A long text: a length above 255, lines the assembler takes.
  const std::vector<std::string> lines = DefbOperands(std::string(300, 'z'));
  // 300 is 256+44, hence the length bytes 44,1.
  ASSERT_GT(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("44,1,\"z"));
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 100u);
    joined += l;
  }
  // Counts the letters over all pieces, so none is lost or doubled where the text is split.
  EXPECT_EQ(std::count(joined.begin(), joined.end(), 'z'), 300);

  // Eleven constants: the eleventh is String10, and each keeps its text.
  std::string line = "10 LET a$=\"0\"";
  // Builds "0"+"1"+...+"10", where the index of each constant equals its text.
  for (int i = 1; i < 11; ++i) line += "+\"" + std::to_string(i) + "\"";
  const AsmText out = Compiled({line});
  const std::string text = Joined(out);
  EXPECT_NE(text.find("   LD   HL,String10\n"), std::string::npos);
  EXPECT_NE(text.find("String10:\n   DEFB 2,0,\"10\"\n"), std::string::npos);
}

TEST(BasicCompilerCode, VariableAllocator) {
  const AsmText out = Compiled({"10 LET x=1: LET total=2: LET s$=\"\": FOR i=1 TO 2: NEXT i"});
  const std::string text = Joined(out);
  EXPECT_NE(text.find("NumVars EQU 4\n"), std::string::npos);
  EXPECT_NE(text.find("   CALL AllocateVars\n"), std::string::npos);
  // 1+5 for x, 5+5 for total, 1+18 for i, 1+2 for s$.
  EXPECT_NE(text.find("   LD   BC,38 "), std::string::npos);
  struct Entry {
    const char* header;
    const char* name;
  };
  // Each header holds two words, the size of the data and the length of the name. The name bytes
  // follow the ROM's variable types: t in a long name is 116+64 = 180 and its last letter has $80
  // added, i is 105+128 = 233 and s$ is 115-32 = 83. The 18 bytes of a FOR variable are value,
  // limit and step of 5 each, 2 for the line and 1 for the statement.
  const Entry entries[] = {
      {"   DEFB 5,0,1,0", "   DEFB 120 "},
      {"   DEFB 5,0,5,0", "   DEFB 180,\"ota\",\"l\"+$80 "},
      {"   DEFB 18,0,1,0", "   DEFB 233 "},  // a FOR variable: letter + 80h
      {"   DEFB 2,0,1,0", "   DEFB 83 "},
  };
  size_t at = 0;
  for (const Entry& e : entries) {
    // Searching from the last match makes the order count: numbers, then the FOR variable, then
    // the string, although s$ comes before i in the program.
    at = text.find(std::string(e.header) + "\n" + e.name, at);
    EXPECT_NE(at, std::string::npos) << e.name;
  }
  EXPECT_NE(text.find("Var_x:\n   DEFB 0,0\nVar_total:\n   DEFB 0,0\nVar_i:\n   DEFB 0,0\nVar_s_str:\n"
                      "   DEFB 0,0\nEndOfVars:\n   DEFB 255,255\n"),
            std::string::npos);
}

// Damaged or odd program areas: the compiler neither crashes nor reads past
// the area, and says something for every statement it found.
TEST(RobustnessBasicCompiler, OddProgramAreas) {
  const std::string pieces[] = {"\xF1", "\xEB", "\xF3", "\xEC", "\xE7", "\xF4", "\xCC", "\xCD", "\xFA",
                                "\xEA", "a", "b$", "=", "-", "^", "(", ")", ":", ",", "\"", "1", ".", "e",
                                std::string(1, basic::kNumberMarker), "\xA5", "\xC3", "\x10", "\x16", " "};
  // A fixed seed gives the same 300 areas in every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // The comma first advances the seed, then returns bits 16 to 30 of it, as the low bits of such a
  // generator repeat quickly.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 300; ++round) {
    std::string area;
    const int lines = 1 + next() % 3;
    for (int l = 0; l < lines; ++l) {
      std::string body;
      // May be 0, which gives a line without any text.
      const int count = next() % 24;
      for (int i = 0; i < count; ++i) body += pieces[next() % std::size(pieces)];
      area += talvoc::testing::LineRecordBytes(10 * (l + 1), body);
    }
    // Takes off 0 to 3 bytes, so the last line can end before its stated length. size() is
    // unsigned, so this relies on the area having at least three bytes.
    area.resize(area.size() - next() % 4);  // perhaps cut short
    TBasicCompiler c;
    c.Compile(area);
    // Every statement found has its label, however damaged the text.
    EXPECT_EQ(c.CompilerStatements.size(), c.CompilerLabels.size());
    EXPECT_FALSE(c.CompilerOutput.empty());
  }
}

TEST(BasicCompilerCode, NoProgramSaysSo) {
  // The areas are left as constructed, with no program line added.
  talvoc::testing::BasicAreas areas;
  const CompiledBasic result = CompileProgram(areas.m);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Message, kNoProgramMessage);
  EXPECT_TRUE(result.Lines.empty());
}

}  // namespace
}  // namespace talvoc::test
