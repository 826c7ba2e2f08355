// The syntax checker's verdicts on the edge cases: code, message, template,
// error columns and statement number.
#include <gtest/gtest.h>

#include "basic/parser.h"

using namespace talvoc::basic;

namespace {

// The markup made readable for failure messages.
std::string Readable(std::string_view t) {
  // Template text carries colour marks as a byte 0x10 followed by a small number. The bytes 10 02
  // come out as "§2", so expected templates can be written in this source as visible text.
  std::string r;
  for (size_t i = 0; i < t.size(); ++i) {
    // The length test keeps a mark byte at the very end of the text from reading past it. Such a
    // lone byte takes the other branch and is copied unchanged.
    if (t[i] == '\x10' && i + 1 < t.size()) {
      // These two bytes are the UTF-8 form of "§", so the expected strings match only while this
      // source is saved and compiled as UTF-8.
      r += "\xC2\xA7";
      // The increment inside the index consumes the number byte, so the loop does not copy it a
      // second time. Only values 0 to 9 turn into a digit here.
      r += static_cast<char>('0' + t[++i]);
    } else {
      r += t[i];
    }
  }
  return r;
}

// One row of the tables below: a line to check and the verdict expected for it. The rows are
// filled by position, so a field added or moved here changes the meaning of every row.
struct Case {
  const char* line;
  // Codes 0 and 22 go with accepted lines, and -1 and -2 with refused ones. 98 and 99 go with text
  // not recognised as either a statement or an expression.
  int code;
  // Compared in full, blanks included: "Ok, " goes with code 0 and "Ok" with code 22.
  const char* message;
  const char* templ;  // nullptr: not checked
  // Columns count from 1 over the whole line, line number included, and the end is one past the
  // last column. In "PRINT 1: 5" the 5 is the tenth character, so its span is 10 to 11. Equal
  // values mark a point: "1+" gives 3 and 3, just behind its two characters. Two zeros mean no
  // span. Statements also count from 1, and 0 is expected where the line holds no recognised
  // statement, as with "10".
  int errorStart, errorEnd, statement;
};

// GoogleTest finds this function by the argument's type, so it has to stay in the namespace of
// Case. Without it a failing row would be shown as raw bytes instead of its BASIC line.
void PrintTo(const Case& c, std::ostream* os) { *os << c.line; }

// Carries no state of its own; it only ties the tables to the test body. Each table is a separate
// instantiation with its own prefix, and rows are numbered by position, so a row inserted in the
// middle renames the tests after it.
class ParseLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLineCases, Verdict) {
  const Case& c = GetParam();
  // A new checker for each row keeps one line's results from reaching the next, so the rows can
  // run alone or in any order.
  SyntaxChecker checker;
  const TParseError v = checker.ParseLine(c.line);
  // The checks here do not stop the test, so one run shows every part of the verdict that differs.
  EXPECT_EQ(v.Code, c.code);
  EXPECT_EQ(v.Message, c.message);
  // The guard is needed because comparing a string with a null pointer is undefined.
  if (c.templ) {
    EXPECT_EQ(Readable(v.Template), c.templ);
  }
  EXPECT_EQ(v.ErrorStart, c.errorStart);
  EXPECT_EQ(v.ErrorEnd, c.errorEnd);
  EXPECT_EQ(v.Statement, c.statement);
}

// Line classes, numbering, the statement driver and the expression check.
INSTANTIATE_TEST_SUITE_P(
    Driver, ParseLineCases,
    ::testing::Values(
        Case{"", 0, "Ok, ", "§1LineNumber§0/§1Statement§0/§1Expression", 0, 0, 0},
        Case{"10", 0, "Ok, ", "LineNumber [§1Statement§1]", 0, 0, 0},
        Case{"10   ", 0, "Ok, ", "LineNumber [§1Statement§1]", 0, 0, 0},
        Case{"10 5", 99, "Indeterminate line type", "§1LineNumber§0/§1Statement§0/§1Expression", 0, 0, 0},
        Case{"10000 PRINT", -1, "Invalid Line Number", "§2LineNumber§0 [ : Statement]", 1, 6, 1},
        Case{"PRINT 1: PRINT 2", 22, "Ok", "PRINT Print Item [§1Separator§0]§4 [Statement]", 0, 0, 2},
        Case{"10 REM a:b", 0, "Ok, ", "REM Comments", 0, 0, 1},
        Case{"2+3", 0, "Ok, ", "§1Numeric Expression", 0, 0, 1},
        Case{"2+3:4", -1, "Multiple Expressions not allowed.", "§2Numeric Expression", 0, 0, 1},
        Case{"1+", -1, "Expecting a Numeric Expresion.", "§2Numeric Expression", 3, 3, 1},
        Case{"a$*2", -2, "Cannot use a * with Strings.", "§2String Expression", 1, 5, 1},
        Case{"TO 5", -1, "Keyword TO Cannot start a line.", "§2Statement§0 [ : Statement]", 1, 3, 1},
        Case{"10 TO 5", -1, "Keyword TO Cannot start a line.", "LineNumber§2 Statement§0 [ : Statement]", 4, 6, 1},
        Case{"10 PRINT 1: STEP", -1, "Keyword STEP Cannot start a line.", "LineNumber Statement : §2Statement", 13, 17,
             2},
        Case{"PRINT 1: 5", -1, "Expecting Keyword.", "Statement : §2Statement", 10, 11, 2},
        Case{"10 PRINT 1:", 0, "Ok, ", "LineNumber Statement : §1Statement", 12, 12, 2},
        Case{"10 PRINT 1: BEEP 1", -1, "Expecting a Comma", "BEEP Duration§2, §0Pitch§4 [Statement]", 19, 19, 2},
        Case{"a", 98, "Expecting Keyword or Expression", "§1Statement§0 [ : Statement]", 1, 2, 1},
        Case{"LET ab$=\"x\"", -1, "String variables must be single letters.", nullptr, 5, 8, 1}));

// Expression scanner: operators, types, brackets, subscripts and slices.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ParseLineCases,
    ::testing::Values(
        Case{"a$+1", -2, "Cannot Add a String to a Numeric.", nullptr, 1, 5, 1},
        Case{"a$=1", -2, "Cannot Compare a String to a Numeric.", nullptr, 1, 5, 1},
        Case{"a$ AND 1", 0, "Ok, ", "§1String Expression", 0, 0, 1},
        Case{"1 OR a$", -2, "OR Requires two Numeric parameters.", nullptr, 1, 8, 1},
        Case{"1 AND a$", -2, "AND Requires a Numeric 2nd Parameter.", nullptr, 1, 9, 1},
        Case{"(1+2", -2, "Brackets Not Balanced.", nullptr, 1, 5, 1},
        Case{"()", -1, "Expecting an Expression.", nullptr, 1, 3, 1},
        Case{"LEN a$+1", 0, "Ok, ", "§1Numeric Expression", 0, 0, 1},
        Case{"a$(2 TO 5)", 0, "Ok, ", "§1String Expression", 0, 0, 1},
        Case{"a$( TO 3)", 0, "Ok, ", "§1String Expression", 0, 0, 1},
        Case{"\"abc\"(1,2)", -1, "Cannot Subscript a String Literal.", nullptr, 8, 9, 1},
        Case{"a$(1 TO 2,3)", -1, "Expecting a <Close Bracket>.", nullptr, 10, 11, 1},
        Case{"ab(1)", -1, "Only single letter variables can be dimensioned.", nullptr, 3, 4, 1},
        Case{"a(1,\"x\")", -1, "Subscript Parameters must be Numeric.", nullptr, 5, 8, 1},
        Case{"PRINT 1+AT 1,2", -2, "Expecting a Numeric Expresion.", nullptr, 10, 13, 1},
        Case{"PRINT -AT 1,2", -2, "Print Items are not allowed here.", nullptr, 9, 15, 1},
        Case{"PRINT -INK 1", -2, "Colour Items are not allowed here.", nullptr, 9, 14, 1},
        Case{"PRINT 1+PRINT", -1, "Keyword PRINT must begin a line.", nullptr, 9, 14, 1},
        Case{"PRINT \"abc", -2, "Unterminated String.", nullptr, 7, 11, 1},
        Case{"LET a$=-a$", -1, "Expecting a String Expression.", nullptr, 8, 9, 1},
        Case{"PRINT a$(1 TO", -1, "Expecting a Numeric expression or <Close Bracket>.",
             "StrVar (Start TO [§2End§0] §2)§4 [Statement]", 14, 14, 1},
        Case{"PRINT a$(1, TO 2", -1, "Expecting a <Close Bracket>.", "StrVar (Subscripts, TO End §2)§4 [Statement]", 17,
             17, 1},
        Case{"PRINT a(1", -1, "Expecting <comma> or <Close Bracket>.",
             "NumVar(Subscript [§2,§0 Subscript] §2)§4 [Statement]", 10, 10, 1}));

// Statement rules and their templates.
INSTANTIATE_TEST_SUITE_P(
    Statements, ParseLineCases,
    ::testing::Values(
        Case{"BEEP 1", -1, "Expecting a Comma", "BEEP Duration§2, §0Pitch§4 [Statement]", 7, 7, 1},
        Case{"BEEP 1,2", 22, "Ok", "BEEP Duration, §0Pitch§4 [Statement]", 0, 0, 1},
        Case{"RUN", 22, "Ok", "RUN [§1Line Number§0]§4 [Statement]", 0, 0, 1},
        Case{"RUN 10", 22, "Ok", "RUN §0Line Number§4 [Statement]", 0, 0, 1},
        Case{"RUN 10 20", -1, "Expecting a End Of Line", "RUN §2Line Number§4 [Statement]", 8, 10, 1},
        Case{"FOR i=1 TO 10", 22, "Ok", "FOR Var = Start TO End [§1 STEP §0Increment]§4 [Statement]", 0, 0, 1},
        Case{"FOR i 1", -1, "Expecting a  '=' ", "FOR Var§2 = §0Start TO End [ STEP Increment]§4 [Statement]", 7, 8, 1},
        Case{"FOR ab=1 TO 2", -1, "Expecting a Single Letter Numeric Variable", nullptr, 5, 7, 1},
        Case{"IF a THEN PRINT 1", 22, "Ok", nullptr, 0, 0, 1},
        Case{"IF a THEN SIN 1", -1, "Expecting Keyword.", "IF Expression THEN §2Statement§4 [Statement]", 11, 15, 1},
        Case{"CLS 1", -1, "Expecting a End Of Line", "CLS §2§0[No Parameters]§4 [Statement]", 5, 6, 1},
        Case{"PRINT AT 1,2;\"x\"", 22, "Ok", "PRINT Print Item [§1Separator§0]§4 [Statement]", 0, 0, 1},
        Case{"PRINT LINE a$", -1, "Keyword LINE not allowed in PRINT statements.", nullptr, 7, 12, 1},
        Case{"PRINT a b$", -1, "String variables must be single letters.", nullptr, 7, 11, 1},
        Case{"INPUT", -1, "INPUT Requires at least one parameter.", "INPUT §2Input Item/Separator§4 [Statement]", 6, 6,
             1},
        Case{"INPUT (\"x\";a", -1, "INPUT Prompt sequence not closed.", nullptr, 13, 13, 1},
        Case{"INPUT (#2;a)", -1, "Cannot open a channel in a prompt sequence.",
             "INPUT (§2PRINT Items§0) [Seperator]§4 [Statement]", 8, 9, 1},
        Case{"LOAD \"x\" LINE 10", -1, "Can't LOAD with LINE command.", nullptr, 10, 15, 1},
        Case{"SAVE \"x\" LINE 10", 22, "Ok", "SAVE Filename LINE §0Number§4 [Statement]", 0, 0, 1},
        Case{"SAVE \"x\" CODE 1", -1, "Expecting a <Comma>", "SAVE Filename CODE Address§2,§0 Bytes§4 [Statement]", 16,
             16, 1},
        Case{"MERGE !", -1, "Expecting a String Expression.", "MERGE ! §2Filename§4 [Statement]", 8, 8, 1},
        Case{"DEF FN f(x)=\"a\"", -1, "Expecting a Numeric Expression.", nullptr, 13, 16, 1},
        Case{"DEF FN f$(x)=1", -1, "Expecting a String Expression.", "DEF FN Var$ ( Params ) = §2String§4 [Statement]", 14,
             15, 1},
        Case{"VERIFY \"x\"", 22, "Ok", "LOAD Filename [§1DATA§0/§1CODE§0/§1SCREEN$§0]§4 [Statement]", 0, 0, 1},
        Case{"LPRINT", 22, "Ok", "PRINT [§1Print Item/Separator§0]§4 [Statement]", 0, 0, 1},
        Case{"DIM a(", -1, "Expecting a Numeric Variable.", "DIM Var ( §2Dimension§0 [, Dimension] )§4 [Statement]", 7, 7,
             1},
        Case{"READ a,1", -1, "READ expects variable types.", nullptr, 8, 9, 1},
        Case{"COPY EXP INVERSE", 22, "Ok", "COPY EXP §0INVERSE§4 [Statement]", 0, 0, 1},
        Case{"CAT !", 22, "Ok", "CAT !§4 [Statement]", 0, 0, 1},
        Case{"INK 2", 22, "Ok", "INK §0Colour (0..7)§4 [Colour Item]", 0, 0, 1}));

// Faults of the rules as first written that would refuse valid lines or
// accept broken ones.
INSTANTIATE_TEST_SUITE_P(
    Mended, ParseLineCases,
    ::testing::Values(
        // A number may end in its decimal point.
        Case{"PRINT 5.", 22, "Ok", nullptr, 0, 0, 1},
        Case{"PRINT .", -1, "Expecting an Expression.", nullptr, 7, 8, 1},
        Case{"PRINT 1e5.", -1, "Expecting a Print Separator", nullptr, 10, 11, 1},
        // NOT takes a whole comparison: NOT (a$="").
        Case{"IF NOT a$=\"\" THEN STOP", 22, "Ok", nullptr, 0, 0, 1},
        Case{"LET a=NOT a AND b", 22, "Ok", nullptr, 0, 0, 1},
        // A slice or an array element can be sliced again.
        Case{"PRINT a$(2)(1 TO 3)", 22, "Ok", nullptr, 0, 0, 1},
        Case{"PRINT a$( TO )", 22, "Ok", nullptr, 0, 0, 1},
        // Single variables are expressions in FN's argument list.
        Case{"PRINT FN f(x,a$)", 22, "Ok", nullptr, 0, 0, 1},
        // BIN without binary digits is 0.
        Case{"PRINT BIN;", 22, "Ok", nullptr, 0, 0, 1},
        // LIST's stream may be followed by ";".
        Case{"LIST #3;10", 22, "Ok", nullptr, 0, 0, 1},
        // The colon inside a comment after THEN does not start a statement.
        Case{"IF a THEN REM x:y", 22, "Ok", nullptr, 0, 0, 1},
        Case{"LET a1rem=5: PRINT a1rem", 22, "Ok", nullptr, 0, 0, 2},
        // A colour statement must end after its number.
        Case{"INK 2\"x\"", -1, "Expecting a End Of Line", nullptr, 6, 9, 1},
        // A minus sign takes in a following power: CHR$ (COS (-(x^2))) is a string.
        Case{"PRINT CHR$ COS -x^2<=a$", 22, "Ok", nullptr, 0, 0, 1},
        Case{"PRINT -a$^2", -2, "Cannot use a ^ with Strings.", nullptr, 7, 12, 1},
        // INKEY$ may read a stream; a string function's result is not sliced.
        Case{"PRINT INKEY$#4;INKEY$ #(a+1)", 22, "Ok", nullptr, 0, 0, 1},
        Case{"PRINT STR$ 5(1)", -1, "Expecting a Print Separator", nullptr, 13, 14, 1},
        Case{"PRINT (STR$ 5)(1);INKEY$(1);SCREEN$ (1,2)(1);FN a$()(1)", 22, "Ok", nullptr, 0, 0, 1},
        // A keyword is never taken for the item whose number is its code - 1000
        // (ABS is 1059, ";" is 59; CAT is 1003, a numeric variable 3).
        Case{"PRINT ABS \"a\"", -1, "Expecting a Numeric expression.", nullptr, 11, 14, 1},
        Case{"READ CAT", -1, "READ expects variable types.", nullptr, 6, 9, 1},
        // A bracket cannot hold a print item.
        Case{"PRINT (AT 1,2)", -1, "Expecting an Expression.", nullptr, 7, 16, 1}));

// The line comes back with keywords in capitals and in their spaced spelling, so Text can be
// longer than what was typed: "gosub 10" has 8 characters and its result 9.
TEST(ParseLine, NormalisesKeywords) {
  SyntaxChecker checker;
  EXPECT_EQ(checker.ParseLine("gosub 10").Text, "GO SUB 10");
  EXPECT_EQ(checker.ParseLine("10 goto 20").Text, "10 GO TO 20");
  EXPECT_EQ(checker.ParseLine("deffn f(x)=x").Text, "DEF FN f(x)=x");
  // The same word appears as a keyword and inside quotes; only the keyword may change.
  EXPECT_EQ(checker.ParseLine("print \"print\";a").Text, "PRINT \"print\";a");
  // Everything after REM is comment text and keeps its case, even where it spells a keyword.
  EXPECT_EQ(checker.ParseLine("10 rem print").Text, "10 REM print");
  // Leading zeros are dropped and the number is read as decimal, so 0010 is 10 and not octal 8.
  EXPECT_EQ(checker.ParseLine("0010 print 1").LineNumber, 10);
}

// Expected is compared as a whole set, so an extra item fails the test just as a missing one does.
// Keywords sit in the set at their code less 1000, which puts STEP, code 1054, at 54.
TEST(ParseLine, ExpectedItems) {
  SyntaxChecker checker;
  EXPECT_EQ(checker.ParseLine("RUN").Expected, ItemSet().set(SINumExpr));
  EXPECT_EQ(checker.ParseLine("FOR i=1 TO 10").Expected, ItemSet().set(1054 - 1000));  // STEP
  // Depends on the check before it: CAT records nothing, so the STEP left by the FOR line is still
  // in the set. This line needs the same checker and must directly follow the FOR line.
  EXPECT_EQ(checker.ParseLine("CAT").Expected, ItemSet().set(1054 - 1000)) << "a check that records nothing keeps the set";
}

// The expression ends after the 2, so the second number is the fault, and its span is column 3 up
// to 4. ParseLine treats similar text differently: "10 5" gets code 99, since its first number
// could be a line number.
TEST(CheckExpression, TwoNumbers) {
  SyntaxChecker checker;
  const TParseError v = checker.CheckExpression("2 3");
  EXPECT_EQ(v.Code, -1);
  EXPECT_EQ(v.Message, "Expected End of Line.");
  EXPECT_EQ(v.ErrorStart, 3);
  EXPECT_EQ(v.ErrorEnd, 4);
}

// Three ranges of codes are covered: syntax items with low numbers, single characters under their
// ASCII codes, and keywords from 1000 up. Among the characters, 44 and 40 are named by a word
// while 59 is given as the character itself.
TEST(SyntaxItemName, Codes) {
  EXPECT_EQ(SyntaxItemName(16), "Numeric Expresion");
  // The blank at the end belongs to the expected name.
  EXPECT_EQ(SyntaxItemName(31), "Any Non-Subscripted/Sliced Variable ");
  // A code without a name gives an empty string rather than a failure.
  EXPECT_EQ(SyntaxItemName(27), "");
  EXPECT_EQ(SyntaxItemName(44), "Comma");
  EXPECT_EQ(SyntaxItemName(40), "OpenBracket");
  EXPECT_EQ(SyntaxItemName(59), ";");
  EXPECT_EQ(SyntaxItemName(1053), "TO");
  EXPECT_EQ(SyntaxItemName(1011), "DEF FN");
}

TEST(ClassifyLine, Classes) {
  // The class alone does not settle the verdict: ParseLine accepts the empty line with code 0, yet
  // gives "10 5" code 99.
  EXPECT_EQ(ClassifyLine(""), LineClass::Indeterminate);
  EXPECT_EQ(ClassifyLine("PRINT"), LineClass::Statements);
  EXPECT_EQ(ClassifyLine("GOTO 10"), LineClass::Statements);
  EXPECT_EQ(ClassifyLine("go to 10"), LineClass::Statements);
  EXPECT_EQ(ClassifyLine("def fn"), LineClass::Statements);
  EXPECT_EQ(ClassifyLine("SIN x"), LineClass::Expression);
  // Half of a two-word keyword is not enough to make a statement, whereas "go to 10" above is one.
  EXPECT_EQ(ClassifyLine("GO"), LineClass::Indeterminate);
  EXPECT_EQ(ClassifyLine("a$"), LineClass::Expression);
  // A plain name before the comparison leaves the class open, while the subscript in the next line
  // settles it as an expression.
  EXPECT_EQ(ClassifyLine("a <5"), LineClass::Indeterminate);
  EXPECT_EQ(ClassifyLine("a(1)<5"), LineClass::Expression);
  EXPECT_EQ(ClassifyLine("\"x\""), LineClass::Expression);
  EXPECT_EQ(ClassifyLine(":PRINT"), LineClass::Statements);
  // Leading digits are not taken for a line number when an operator follows, whether a sign or a
  // word such as OR. Before a statement keyword they are.
  EXPECT_EQ(ClassifyLine("10+5"), LineClass::Expression);
  EXPECT_EQ(ClassifyLine("10 OR 5"), LineClass::Expression);
  EXPECT_EQ(ClassifyLine("10 PRINT"), LineClass::Numbered);
  // The exponent makes this a number that cannot be a line number, so the keyword behind it does
  // not turn the line into a numbered one.
  EXPECT_EQ(ClassifyLine("1e5 PRINT"), LineClass::Expression);
  EXPECT_EQ(ClassifyLine("10 "), LineClass::LineNumberOnly);
}

// Each expected list opens with a {0, 0} entry that stands for no text and closes with the end
// mark one column past the text, so "12.5" with its four characters ends at 5. Positions count
// from 1.
TEST(BuildItemStack, Items) {
  auto types = [](std::string_view text) {
    // A new stack for each text, so the lists never hold items from an earlier call.
    TParseStack stack;
    BuildItemStack(text, stack);
    std::vector<std::pair<int, int>> r;
    // Only type and position are kept; whatever else an item holds is not checked by this test.
    for (const TParseItem& item : stack.Items) r.push_back({item.ItemType, item.Position});
    return r;
  };
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(types("12.5"), (V{{0, 0}, {SIFloat, 1}, {SIEol, 5}}));
  EXPECT_EQ(types(".5"), (V{{0, 0}, {SIFloat, 1}, {SIEol, 3}}));
  // The minus belongs to the exponent, so the text is one number and not a subtraction.
  EXPECT_EQ(types("1e-3"), (V{{0, 0}, {SINumLiteral, 1}, {SIEol, 5}}));
  // Digits after BIN get a type of their own, different from the one an ordinary number has.
  EXPECT_EQ(types("BIN 101"), (V{{0, 0}, {1065, 1}, {SIBinNumber, 5}, {SIEol, 8}}));
  // Two-character operators are taken whole: "<=" starts at 2 and the next name at 4, where a
  // split would have put an item at 3. The closing 7 is the end mark, at column 10 for nine
  // characters.
  EXPECT_EQ(types("a<=b<>c>d"),
            (V{{0, 0}, {4, 1}, {SILessThanEq, 2}, {4, 4}, {SINotEqual, 5}, {4, 7}, {SIMoreThan, 8}, {4, 9}, {7, 10}}));
  // A doubled quote does not end the string, so there is one literal. Its position is that of the
  // last quoted piece: "a" fills columns 1 to 3 and "b" starts at 4.
  EXPECT_EQ(types("\"a\"\"b\""), (V{{0, 0}, {SIStrLiteral, 4}, {SIEol, 7}}));
  // A blank inside a name does not split it; the whole text is one string variable.
  EXPECT_EQ(types("my var$"), (V{{0, 0}, {SIStrVar, 1}, {SIEol, 8}}));
  // A keyword needs no blank behind it, so the digit at column 6 starts a new item.
  EXPECT_EQ(types("PRINT1"), (V{{0, 0}, {1036, 1}, {SINumLiteral, 6}, {SIEol, 7}}));
  EXPECT_EQ(types("GO TO 5"), (V{{0, 0}, {1018, 1}, {SINumLiteral, 7}, {SIEol, 8}}));
  EXPECT_EQ(types("GO"), (V{{0, 0}, {SITextItem, 1}, {SIEol, 3}}));
  // The comment starts directly behind REM, at column 4, and so includes the blank. The colon in
  // it produces no item.
  EXPECT_EQ(types("REM x:y"), (V{{0, 0}, {1039, 1}, {SIComment, 4}, {SIEol, 8}}));
  // The position is the opening quote's, which is also where the error span starts for an unclosed
  // string in a PRINT line.
  EXPECT_EQ(types("\"ab"), (V{{0, 0}, {SIUnterminatedStr, 1}, {SIEol, 4}}));
}

// A colon splits the line only outside quotes and comments, so three of the five colons... two of
// the four here separate statements.
TEST(SplitStatements, ColumnsAndComments) {
  const auto s = SplitStatements("PRINT \"a:b\": LET a=1: REM x:y");
  // This one must stop the test, because the lines below index the result and would read past a
  // shorter one.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Column, 1);
  EXPECT_EQ(s[0].Text, "PRINT \"a:b\"");
  // A statement begins right behind its colon, not at its first word. The colon is at column 12,
  // so the blank at 13 is the start.
  EXPECT_EQ(s[1].Column, 13);
  EXPECT_EQ(s[2].Column, 22);
  // The leading blank stays in the text, which keeps columns easy to work out: REM is the second
  // character of a statement starting at 22, so it stands at 22 + 2 - 1 = 23 in the line.
  EXPECT_EQ(s[2].Text, " REM x:y");
  // An unclosed quote runs to the end of the line, so the colon behind it does not split.
  EXPECT_EQ(SplitStatements("PRINT \"a:b").size(), 1u);
}

}  // namespace
