// The syntax checker: judges one line of Sinclair BASIC, typed as plain text
// with keywords spelled out, and builds the hint shown under the listing.
//
// A line is an expression, one or more statements, a numbered program line
// or a bare line number. Each statement becomes a stack of syntax items that
// an expression scanner and per-keyword rules walk, leaving behind a verdict:
// a message, a hint template with colour markup, the offending columns and
// the statement number.
//
// Colour markup in templates: the two bytes 16, n switch the colour of the
// text that follows (0 normal, 1 blue: the item being typed, 2 red: the item
// in error, 4 green: the name of the expected item).
//
// The checker only reads text; it never touches the emulated machine.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvoc::basic {

// Syntax item codes (0..32). Values 33..255 stand for a symbol character,
// 1001..1090 for a keyword (ParserKeywords).
enum SyntaxItem : int {
  SIUnknown = 0,
  SINumLiteral = 1,
  SIStrLiteral = 2,
  SINumVar = 3,
  SINumVarSL = 4,
  SIStrVar = 5,
  SIStrVarSL = 6,
  SIEol = 7,
  SISymbol = 8,
  SITextItem = 9,
  SILessThan = 10,
  SIMoreThan = 11,
  SILessThanEq = 12,
  SIMoreThanEq = 13,
  SINotEqual = 14,
  SIBinNumber = 15,
  SINumExpr = 16,
  SIStrExpr = 17,
  SIFloat = 18,
  SIPrintItem = 19,
  SIColourItem = 20,
  SIPrintSep = 21,
  SIStatement = 22,
  SIUnterminatedStr = 23,
  SIComment = 24,
  SINumVarSubs = 25,
  SIStrVarSubs = 26,
  SIOptional = 27,
  SIAnyVar = 28,
  SIAnyExpr = 29,
  SIStrVarSliced = 30,
  SIAnyVarNS = 31,
  SIAnyVarSL = 32,
};

// A set of item values 0..255; a keyword is a member through its code - 1000.
using ItemSet = std::bitset<256>;

// The checker's verdict on one line.
struct TParseError {
  std::string Message;   // "Ok, " / "Ok" when accepted, else the error or hint
  std::string Template;  // hint template with colour markup
  std::string Text;      // the text checked, after normalisation
  int32_t Code = 0;      // 0, 22 accepted; -1, -2 refused; 98, 99 (see below)
  int32_t ErrorStart = 0;  // 1-based column in Text of the offending item; 0: none
  int32_t ErrorEnd = 0;    // first column after the offending span; 0: none
  int32_t Statement = 0;   // 1-based statement the verdict concerns
  int32_t LineNumber = 0;  // line number of a numbered line, else 0
  ItemSet Expected;        // items acceptable where the check stopped
};

// Verdict codes.
inline constexpr int kCodeAccepted = 0;          // expression, empty line, bare line number
inline constexpr int kCodeStatements = 22;       // accepted statements
inline constexpr int kCodeError = -1;            // error or incomplete statement
inline constexpr int kCodeExpressionError = -2;  // operator, type or bracket error
inline constexpr int kCodeKeywordOrExpression = 98;
inline constexpr int kCodeIndeterminate = 99;

// One syntax item: its type and the 1-based column of its first character.
struct TParseItem {
  int32_t ItemType = 0;
  int32_t Position = 0;
};

// The items of one statement in text order: index 0 is a dummy (0, 0), the
// last item is the end of line.
class TParseStack {
 public:
  static constexpr TParseItem EmptyItem{-1, 0};

  void Push(TParseItem item) {
    if (item.ItemType != -1) Items.push_back(item);
  }
  void Push(int type, int position) { Push(TParseItem{type, position}); }
  TParseItem Pop() {
    if (Items.empty()) return EmptyItem;
    TParseItem last = Items.back();
    Items.pop_back();
    return last;
  }
  TParseItem Peek(int i) const {
    if (i < 0 || i >= Count()) return EmptyItem;
    return Items[static_cast<size_t>(i)];
  }
  // Type of item i; end of line when i is out of range.
  int ItemTypeAt(int i) const {
    if (i < 0 || i >= Count()) return SIEol;
    return Items[static_cast<size_t>(i)].ItemType;
  }
  int Count() const { return static_cast<int>(Items.size()); }
  void Clear() { Items.clear(); }

  std::vector<TParseItem> Items;
};

// Line classes of ClassifyLine.
enum class LineClass { Indeterminate = 0, Expression = 1, Statements = 2, Numbered = 3, LineNumberOnly = 4 };

// The statements of a text: the 1-based column where each starts and its text.
struct StatementText {
  int Column = 1;
  std::string Text;
};

// ---- Text preparation (stateless) -------------------------------------------

// True for the characters the checker treats as symbols.
bool IsSymbolChar(unsigned char c);

// Decides what kind of line a text is (leading blanks already dropped).
LineClass ClassifyLine(std::string_view text);

// Upper-cases keywords and puts blanks round them, leaving string literals and
// REM text alone; trims the result.
std::string NormaliseStatementText(std::string_view text);

// Splits a normalised text at colons outside string literals. Nothing after a
// REM is split: the rest of the line is its comment.
std::vector<StatementText> SplitStatements(std::string_view text);

// Builds the item stack of one statement.
void BuildItemStack(std::string_view text, TParseStack& stack);

// Display name of an item code, a keyword code or a character code.
std::string SyntaxItemName(int code);

// ---- The checker ------------------------------------------------------------

// One checker with its working state. Checks must not overlap on one object;
// the set of expected items survives from one check to the next, as the
// syntax helper expects.
class SyntaxChecker {
 public:
  SyntaxChecker();

  // The full check of one line: expression, statements, numbered line or
  // bare line number.
  TParseError ParseLine(std::string_view text);
  // The check of a bare expression.
  TParseError CheckExpression(std::string_view text);
  // The check of one or more statements, optionally after a line number.
  TParseError CheckStatements(std::string_view text, bool hasLineNumber);

  const std::string& CurrentMessage() const { return currentMessage_; }
  // The scanner's work since the checker was made, in steps and levels
  // entered (a check repeated on a larger stack counted whole): what the
  // bounds below hold to the size of the text.
  long WorkDone() const { return work_; }

  // The nesting the caller's own stack is trusted with; a line nesting
  // deeper is checked on a stack made for it, where only its length (up to
  // more than the machine's memory holds) bounds the nesting.
  static constexpr int kCallerDepth = 128;

 private:
  friend class CheckerRules;

  // Expression scanner and rule matcher.
  int ScanExpression(int& index, const TParseStack& stack, int minPriority, bool isTopLevel,
                     int expectedKind);
  int ScanLevel(int& index, const TParseStack& stack, int minPriority, bool isTopLevel,
                int expectedKind, bool afterOperator);
  int ScanOperators(int& index, const TParseStack& stack, int minPriority, bool isTopLevel, int expectedKind,
                    int kind, int start);
  int ScanOperand(int& index, const TParseStack& stack, bool isTopLevel, int expectedKind,
                  bool afterOperator, bool afterSign);
  int ScanPostfix(int& index, const TParseStack& stack, int kind);
  // An expression whose kind must be in accepted: a result of 0 or below is
  // passed on (with incompleteMessage, when given); any other kind outside
  // accepted gives message, marks the expression and puts the index back.
  int ScanRequired(int& index, const TParseStack& stack, int priority, int expectedKind, const ItemSet& accepted,
                   std::string_view message, std::string_view incompleteMessage = {});
  int CheckSubscripts(int& index, const TParseStack& stack);
  int CheckSlice(int& index, const TParseStack& stack, int kind);
  int CheckKeyword(int code, int& index, const TParseStack& stack);
  int MatchTemplate(int& index, std::string_view prefix, const TParseStack& stack, int priority,
                    const std::vector<int>& items, const std::vector<std::string_view>& parts,
                    int resultItem);
  int RunRule(int code, int& index, const TParseStack& stack);

  // Bounds on recursion and work, so that no line can exhaust the stack or
  // keep the checker busy. The nesting allowed grows with the statement's
  // items, so that only its length bounds it; a long text is checked on a
  // stack made large enough for it.
  void StartBounds(int items);
  TParseError CheckExpressionHere(std::string_view text);
  TParseError CheckStatementsHere(std::string_view text, bool hasLineNumber);
  template <typename Check>
  TParseError OnStackFor(size_t textLength, Check check);
  bool Enter();
  void Leave() { --depth_; }
  bool Step();
  int Abort();

  std::string currentTemplate_;
  std::string currentMessage_;
  int expressionType_ = 0;
  int errorItemIndex_ = 0;
  int expectedItem_ = 0;
  ItemSet expectedItems_;

  int depth_ = 0;
  int depthLimit_ = 0;
  int depthCap_ = kCallerDepth;
  bool capReached_ = false;  // the check stopped at depthCap_
  long steps_ = 0;
  long stepLimit_ = 0;
  long work_ = 0;
  bool aborted_ = false;
};

}  // namespace talvoc::basic
