// The syntax checker's walk over an item stack: the expression scanner with
// the Spectrum's operator priorities and type rules, array subscripts and
// string slices, the keyword dispatcher and the fixed-shape rule matcher.
#include "basic/parser_internal.h"

namespace talvoc::basic {

using namespace parser_detail;

namespace {

constexpr std::string_view kTooComplex = "Line too complex to check.";

// Priority of a binary operator item; 0 for anything else.
int BinaryPriority(int type) {
  // A larger number binds tighter: in 1+2*3 the "*" ranks 8 against 6, so the right operand of "+"
  // takes in the whole product. ScanLevel gives a minus sign the rank 9, so no operator may use 9,
  // and 8 and 10 must stay on either side of it.
  switch (type) {
    case KwOr: return 2;
    case KwAnd: return 3;
    case '=': case SILessThan: case SIMoreThan: case SILessThanEq: case SIMoreThanEq: case SINotEqual:
      return 5;
    case '+': case '-': return 6;
    case '*': case '/': return 8;
    case '^': return 10;
    default: return 0;
  }
}

// This works because 5 is given to the comparison operators alone; another operator placed at 5
// would be type-checked as a comparison.
bool IsComparison(int type) { return BinaryPriority(type) == 5; }

// The item kind a keyword's rule produces.
int KeywordKind(int code) {
  // The range tests run in ascending order and each relies on the earlier ones having failed, so
  // they depend on the numeric order of the keyword codes. A result of 0 marks a keyword that
  // cannot stand as an operand; ScanOperand and CheckKeyword both test for it.
  if (code < KwBright) return SIStatement;
  if (code <= KwPaper) return SIColourItem;
  if (code <= KwThen) return 0;
  if (code <= KwTab) return SIPrintItem;
  switch (code) {
    case KwFn: return SIAnyExpr;
    case KwAnd: case KwOr: return 0;
    case KwChrS: case KwStrS: case KwValS: case KwScreenS: case KwInkeyS: return SIStrExpr;
    default: return SINumExpr;
  }
}

bool IsStatementKeyword(int type) { return type >= 1001 && type < KwBright; }

// A finished part is no longer highlighted: red becomes normal, and blue
// becomes normal outside square brackets (an optional part still open in
// brackets stays blue).
void SettleMarkers(std::string& t) {
  // A colour byte and the value after it are handled as a pair, and the extra step over the value
  // keeps it from being looked at as a character of its own. A "]" without a matching "[" is
  // ignored, so depth does not fall below zero.
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == kColourByte && i + 1 < t.size()) {
      char& colour = t[i + 1];
      if (colour == 2 || (colour == 1 && depth == 0)) colour = 0;
      ++i;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    }
  }
}

// "[" after a blank (or a blank and a colour marker), " [" otherwise.
std::string_view OpenBracket(std::string_view t) {
  const size_t n = t.size();
  if (n >= 1 && t[n - 1] == ' ') return "[";
  if (n >= 3 && t[n - 2] == kColourByte && t[n - 3] == ' ') return "[";
  return " [";
}

// An item name for "Expecting a ...": a name that is a piece of the symbol
// characters is quoted.
std::string ExpectedName(int item) {
  // The empty name is tested first because a search for an empty string succeeds at position 0,
  // which would put quotes around nothing.
  std::string name = SyntaxItemName(item);
  if (!name.empty() && kSymbolChars.find(name) != std::string_view::npos) return " '" + name + "' ";
  return name;
}

}  // namespace

// ---- Bounds --------------------------------------------------------------------

bool SyntaxChecker::Enter() {
  // Each true result must be paired with one Leave. On false the depth has not been raised, so the
  // caller returns Abort() without calling Leave. capReached_ is set only if the refused depth had
  // also reached depthCap_, which tells that case apart from merely hitting the current
  // depthLimit_.
  if (aborted_) return false;
  ++work_;
  if (depth_ >= depthLimit_) {
    if (depth_ >= depthCap_) capReached_ = true;
    return false;
  }
  ++depth_;
  return true;
}

// Called on each pass of the scanning loops, so that a long flat line is bounded as well as a
// deeply nested one. The count is raised before the test: with a limit of 3, three calls succeed
// and the fourth fails.
bool SyntaxChecker::Step() {
  if (aborted_) return false;
  ++work_;
  return ++steps_ <= stepLimit_;
}

// Once the flag is set, Enter and Step refuse everything, so all the nested scans unwind quickly.
// Only the first call writes the message; the callers passing through here on the way out leave it
// alone.
int SyntaxChecker::Abort() {
  if (!aborted_) {
    aborted_ = true;
    currentMessage_ = std::string(kTooComplex);
  }
  return kCodeExpressionError;
}

// ---- Expressions ---------------------------------------------------------------

int SyntaxChecker::ScanExpression(int& index, const TParseStack& stack, int minPriority,
                                  bool isTopLevel, int expectedKind) {
  // The guarded way into ScanLevel for a fresh expression, one that does not follow an operator. A
  // positive result is the kind of the value found, 0 means that the items ended too early, and
  // other results are error codes. Callers therefore test for "<= 0" before they use the kind.
  if (!Enter()) return Abort();
  const int result = ScanLevel(index, stack, minPriority, isTopLevel, expectedKind, false);
  Leave();
  return result;
}

namespace {
void SetStopMessage(std::string& message, int expectedKind) {
  // An existing message is kept, so the more exact wording chosen deeper in the scan survives the
  // return through the outer levels.
  if (!message.empty()) return;
  message = expectedKind == 0 ? "Expecting an Expression." : "Expecting a " + SyntaxItemName(expectedKind) + ".";
}
}  // namespace

int SyntaxChecker::ScanLevel(int& index, const TParseStack& stack, int minPriority, bool isTopLevel,
                             int expectedKind, bool afterOperator) {
  // One level takes optional signs, one operand, and then the operators that rank above
  // minPriority. The start is remembered because a type error sends index back to it, while
  // errorItemIndex_ keeps the place that the scan had reached.
  const int start = index;
  bool minus = false;
  bool sign = false;
  // Signs may be repeated. A minus forces a numeric operand, so it is refused at once where a
  // string is expected; a plus leaves the type open and only sets sign, which later changes how a
  // missing operand is reported.
  for (int t = stack.ItemTypeAt(index); t == '+' || t == '-'; t = stack.ItemTypeAt(index)) {
    if (!Step()) return Abort();
    if (t == '-') {
      if (expectedKind == SIStrExpr) {
        currentMessage_ = "Expecting a String Expression.";
        return kCodeError;
      }
      minus = true;
      if (expectedKind == 0) expectedKind = SINumExpr;
    }
    sign = true;
    ++index;
  }
  // Set before the operand is read, so the type is already known when the items end right after
  // the minus.
  if (minus && isTopLevel) expressionType_ = SINumExpr;

  int kind = ScanOperand(index, stack, isTopLevel, expectedKind, afterOperator, sign);
  if (kind <= 0) return kind;
  if (minus) {
    // A minus sign ranks between "*" and "^": it takes in a following power,
    // so -x^2 is -(x^2) and SIN -x^2 is SIN (-(x^2)).
    if (kind != SIPrintItem && kind != SIColourItem) {
      // With 9 as the floor only "^" (10) is taken here. For -2*3 the "*" (8) stops this call, the
      // kind becomes numeric, and the ScanOperators call at the end of the method then takes "*3"
      // with the caller's own priority.
      kind = ScanOperators(index, stack, 9, false, SINumExpr, kind, start);
      if (kind <= 0) return kind;
    }
    // A string can still turn up although a number was expected, because the expected kind steers
    // the messages and does not filter operands. The errorItemIndex_ test for 0 keeps the position
    // of the first error found.
    if (IsString(kind)) {
      currentMessage_ = "Cannot use a - with Strings.";
      if (errorItemIndex_ == 0) errorItemIndex_ = index;
      index = start;
      return kCodeExpressionError;
    }
    kind = SINumExpr;
  }
  if (isTopLevel) expressionType_ = kind;
  // Print and colour items are not values, so no operator is looked for after them; the caller
  // decides whether such an item may stand there.
  if (kind == SIPrintItem || kind == SIColourItem) return kind;
  return ScanOperators(index, stack, minPriority, isTopLevel, expectedKind, kind, start);
}

int SyntaxChecker::ScanOperators(int& index, const TParseStack& stack, int minPriority, bool isTopLevel,
                                 int expectedKind, int kind, int start) {
  // Precedence climbing: the right operand is scanned with the operator's own priority as its
  // floor, so operators of equal rank group from the left. In 8-3-2 the scan for the right operand
  // reads 3, meets the second "-" with 6 <= 6 and returns; this loop then uses 8-3 as the left
  // operand of the second "-".
  for (;;) {
    if (!Step()) return Abort();
    const int op = stack.ItemTypeAt(index);
    const int priority = BinaryPriority(op);
    // An item that is no operator ends the expression, so the message saying what could follow is
    // prepared although the scan succeeded. The return below it only hands an operator of equal or
    // lower rank back to the caller, and so leaves the message untouched.
    if (priority == 0) {
      SetStopMessage(currentMessage_, expectedKind);
      return kind;
    }
    if (priority <= minPriority) return kind;
    ++index;
    const bool leftString = IsString(kind);
    // A string on the left calls for a string on the right only with "+" and the comparisons. In
    // a$ AND 1 the right side must be a number, while the result remains a string.
    const int rightExpected = (leftString && (op == '+' || IsComparison(op))) ? SIStrExpr : SINumExpr;
    if (!Enter()) return Abort();
    const int right = ScanLevel(index, stack, priority, false, rightExpected, true);
    Leave();
    if (right <= 0) return right;
    const bool rightString = IsString(right);

    std::string error;
    // The numeric default covers the comparisons too: a$="x" compares two strings but yields a
    // number, which can then be used in arithmetic. Only "+" and AND can give a string result.
    int result = SINumExpr;
    if (IsComparison(op)) {
      if (leftString != rightString) error = "Cannot Compare a String to a Numeric.";
    } else if (op == '+') {
      if (leftString != rightString) error = "Cannot Add a String to a Numeric.";
      result = leftString ? SIStrExpr : SINumExpr;
    } else if (op == KwAnd) {
      if (rightString) error = "AND Requires a Numeric 2nd Parameter.";
      result = leftString ? SIStrExpr : SINumExpr;
    } else if (op == KwOr) {
      if (leftString || rightString) error = "OR Requires two Numeric parameters.";
    } else if (leftString || rightString) {
      error = "Cannot use a " + SyntaxItemName(op) + " with Strings.";
    }
    // errorItemIndex_ gets the place after the right operand, whereas index goes back to the first
    // item of this level, signs included.
    if (!error.empty()) {
      currentMessage_ = error;
      if (errorItemIndex_ == 0) errorItemIndex_ = index;
      index = start;
      return kCodeExpressionError;
    }
    kind = result;
    if (isTopLevel) expressionType_ = kind;
  }
}

int SyntaxChecker::ScanOperand(int& index, const TParseStack& stack, bool isTopLevel, int expectedKind,
                               bool afterOperator, bool afterSign) {
  // Reads one operand together with the brackets that may follow it. A missing operand gives
  // kCodeExpressionError after an operator or a sign and kCodeError otherwise, so the caller can
  // tell a broken expression from one that never began.
  const int t = stack.ItemTypeAt(index);
  const bool followsOperator = afterOperator || afterSign;
  if (t == SIEol) {
    SetStopMessage(currentMessage_, expectedKind);
    return 0;
  }
  if (t == SIUnterminatedStr) {
    currentMessage_ = "Unterminated String.";
    return kCodeExpressionError;
  }
  if (t == '(') {
    const int open = index;
    ++index;
    // An empty pair of brackets is caught before the recursive scan so that the error position
    // lies just past the ")" while index returns to the "(".
    if (stack.ItemTypeAt(index) == ')') {
      currentMessage_ = "Expecting an Expression.";
      if (errorItemIndex_ == 0) errorItemIndex_ = index + 1;
      index = open;
      return kCodeError;
    }
    const int inner = ScanExpression(index, stack, 0, isTopLevel, expectedKind);
    if (inner <= 0) return inner;
    if (stack.ItemTypeAt(index) != ')') {
      currentMessage_ = "Brackets Not Balanced.";
      if (errorItemIndex_ == 0) errorItemIndex_ = index;
      index = open;
      return kCodeExpressionError;
    }
    if (!IsNumeric(inner) && !IsString(inner)) {
      // A print or colour item cannot be bracketed.
      currentMessage_ = "Expecting an Expression.";
      if (errorItemIndex_ == 0) errorItemIndex_ = index + 1;
      index = open;
      return kCodeError;
    }
    ++index;
    // The brackets reduce a variable to a plain expression kind. So (a)(1) is not read as a
    // subscripted array, and (a$)(1 TO 2) is sliced like a literal, with no comma allowed.
    return ScanPostfix(index, stack, IsNumeric(inner) ? SINumExpr : SIStrExpr);
  }
  if (IsKeywordItem(t)) {
    if (IsStatementKeyword(t)) {
      if (afterOperator) {
        currentMessage_ = "Keyword " + std::string(KeywordName(t)) + " must begin a line.";
        return kCodeError;
      }
      SetStopMessage(currentMessage_, expectedKind);
      return followsOperator ? kCodeExpressionError : kCodeError;
    }
    if (KeywordKind(t) == 0) {
      // AND, OR, TO, STEP, LINE and THEN are no operand.
      SetStopMessage(currentMessage_, expectedKind);
      return followsOperator ? kCodeExpressionError : kCodeError;
    }
    const int keywordIndex = index;
    // CheckKeyword expects index just past the keyword, since it tells a keyword at the start of
    // the line by index being 2.
    ++index;
    const int result = CheckKeyword(t, index, stack);
    if (result <= 0) return result;
    // Such an item is accepted only when it stands alone. After a sign it gets a message of its
    // own; after an operator index returns to the keyword, so the expression is reported as
    // unfinished at that point.
    if (result == SIPrintItem || result == SIColourItem) {
      if (afterSign) {
        currentMessage_ = result == SIPrintItem ? "Print Items are not allowed here."
                                                : "Colour Items are not allowed here.";
        if (errorItemIndex_ == 0) errorItemIndex_ = index;
        index = keywordIndex;
        return kCodeExpressionError;
      }
      if (afterOperator) {
        // Not an operand: the expression ends with its operator.
        index = keywordIndex;
        SetStopMessage(currentMessage_, expectedKind);
        return kCodeExpressionError;
      }
      return result;
    }
    // A string function that takes an operand (STR$, CHR$, VAL$) ends with
    // it: its result is not sliced, as in STR$ 5(1), which means nothing.
    if (t == KwStrS || t == KwChrS || t == KwValS) return result;
    return ScanPostfix(index, stack, result);
  }
  if (IsNumeric(t) || IsString(t)) {
    ++index;
    return ScanPostfix(index, stack, t);
  }
  SetStopMessage(currentMessage_, expectedKind);
  return followsOperator ? kCodeExpressionError : kCodeError;
}

int SyntaxChecker::ScanPostfix(int& index, const TParseStack& stack, int kind) {
  // Each pass consumes one bracket and replaces the kind, which then decides how the next bracket
  // is judged. For a$(2)(1 TO 3) the first pass yields SIStrVarSubs and the second slices that;
  // for a(1)(2) the second bracket meets SINumVarSubs and is refused.
  while (stack.ItemTypeAt(index) == '(') {
    if (!Step()) return Abort();
    int result;
    switch (kind) {
      case SINumVarSL:
        result = CheckSubscripts(index, stack);
        break;
      case SIStrVarSL:
      case SIStrVarSliced:
        result = CheckSlice(index, stack, SIStrVarSL);
        break;
      case SIStrVarSubs:
        // A sliced or subscripted string may be sliced again: a$(2)(1 TO 3).
        result = CheckSlice(index, stack, SIStrVarSubs);
        break;
      case SIStrLiteral:
      case SIStrExpr:
        result = CheckSlice(index, stack, SIStrLiteral);
        break;
      case SINumVar:
      case SINumVarSubs:
        currentMessage_ = "Only single letter variables can be dimensioned.";
        return kCodeError;
      default:
        return kind;  // a number followed by a bracket: two operands in a row
    }
    if (result <= 0) return result;
    kind = result;
  }
  return kind;
}

int SyntaxChecker::ScanRequired(int& index, const TParseStack& stack, int priority, int expectedKind,
                                const ItemSet& accepted, std::string_view message,
                                std::string_view incompleteMessage) {
  // On a failed scan index stays where the scan left it, and the message changes only if
  // incompleteMessage is given. On a well-formed value of the wrong kind index goes back to the
  // start, and errorItemIndex_ is overwritten even if it was already set.
  const int start = index;
  const int r = ScanExpression(index, stack, priority, false, expectedKind);
  if (r <= 0) {
    if (!incompleteMessage.empty()) currentMessage_ = std::string(incompleteMessage);
    return r;
  }
  if (!InSet(accepted, r)) {
    currentMessage_ = std::string(message);
    errorItemIndex_ = index;
    index = start;
    return kCodeError;
  }
  return r;
}

int SyntaxChecker::CheckSubscripts(int& index, const TParseStack& stack) {
  // The caller's template comes back only on success. After a failure the template of the current
  // step stays, so the highlight shows which part was being read.
  const std::string saved = currentTemplate_;
  ++index;  // past "("
  for (;;) {
    if (!Step()) return Abort();
    currentTemplate_ = T("NumVar(" TV_B "Subscript " TV_N "[, Subscript] )");
    const int r = ScanRequired(index, stack, 0, SINumExpr, kNumericItems, "Subscript Parameters must be Numeric.");
    if (r <= 0) return r;
    currentTemplate_ = T("NumVar(Subscript [" TV_B "," TV_N " Subscript] " TV_B ")");
    const int t = stack.ItemTypeAt(index);
    // For a(1,2) the comma after 1 starts another pass and the ")" after 2 ends the list. A comma
    // must be followed by a further subscript, as the next pass goes straight to ScanRequired.
    if (t == ',') {
      ++index;
      continue;
    }
    if (t == ')') {
      ++index;
      currentTemplate_ = saved;
      return SINumVarSubs;
    }
    currentMessage_ = "Expecting <comma> or <Close Bracket>.";
    // The end of the items gives 0, an unfinished line rather than a wrong one; any other item is
    // an error.
    return t == SIEol ? 0 : kCodeError;
  }
}

int SyntaxChecker::CheckSlice(int& index, const TParseStack& stack, int kind) {
  // The kind passed in selects one of three forms: a variable may have subscripts separated by
  // commas before its slice, while a literal and an already sliced string may not. Success in each
  // form returns SIStrVarSubs, so ScanPostfix treats whatever follows as a further slice.
  const std::string saved = currentTemplate_;
  const bool literal = kind == SIStrLiteral;
  const bool sliced = kind == SIStrVarSubs;
  const bool variable = !literal && !sliced;
  bool subscripted = false;
  bool first = true;
  ++index;  // past "("

  // The one way out on success. It must be called with index on the ")", which it steps over
  // before the caller's template is restored.
  auto finish = [&]() {
    ++index;
    currentTemplate_ = saved;
    return static_cast<int>(SIStrVarSubs);
  };
  auto needClose = [&]() {
    if (stack.ItemTypeAt(index) == ')') return finish();
    currentMessage_ = "Expecting a <Close Bracket>.";
    return stack.ItemTypeAt(index) == SIEol ? 0 : static_cast<int>(kCodeError);
  };
  auto numericEnd = [&]() {
    return ScanRequired(index, stack, 0, SINumExpr, kNumericItems, "Expecting a Numeric type.");
  };
  // The value's name at the head of the slice templates, before the part
  // after the bracket ("StrVar (Subscripts, " once a subscript was given).
  auto head = [&](bool blank) {
    std::string h = literal ? "StrLiteral (" : sliced ? "String (" : subscripted ? "StrVar (Subscripts," : "StrVar (";
    if (blank || subscripted) h += ' ';
    return h;
  };
  // After TO without a start.
  auto toWithoutStart = [&]() {
    currentTemplate_ = head(true) + std::string(T("TO " TV_B " End " TV_N ")"));
    if (stack.ItemTypeAt(index) == ')') return finish();  // a$( TO ): the whole string
    const int r = numericEnd();
    if (r <= 0) return r;
    currentTemplate_ = head(true) + std::string(T("TO End " TV_B ")"));
    return needClose();
  };
  // After TO with a start.
  auto toWithStart = [&]() {
    currentTemplate_ = head(false) + std::string(T("Start TO [" TV_B "End" TV_N "] " TV_B ")"));
    const int t = stack.ItemTypeAt(index);
    // The ")" and the end of the items are dealt with before numericEnd, because the end value is
    // optional here: a$(2 TO ) is complete, and the message for an unfinished line has to mention
    // the bracket too.
    if (t == ')') return finish();
    if (t == SIEol) {
      currentMessage_ = "Expecting a Numeric expression or <Close Bracket>.";
      return 0;
    }
    const int r = numericEnd();
    if (r <= 0) return r;
    currentTemplate_ = head(false) + std::string(T("Start TO End " TV_B ")"));
    return needClose();
  };

  // Only a comma after a variable leads to another pass. In a$(2,1 TO 3) the first pass reads 2
  // and the comma, the second reads 1 as the start and meets TO, and toWithStart reads 3 and the
  // closing bracket.
  for (;;) {
    if (!Step()) return Abort();
    currentTemplate_ = literal ? T("StrLiteral (" TV_B "Start" TV_N " [ " TV_B "TO" TV_N " End] )")
                       : sliced ? T("String (" TV_B "Start" TV_N " [ " TV_B "TO" TV_N " End] )")
                                : T("StrVar (" TV_B "Subscript" TV_N "/" TV_B "Start" TV_N " [, " TV_B "TO" TV_N
                                    " End] )");
    int t = stack.ItemTypeAt(index);
    if (t == KwTo) {
      ++index;
      return toWithoutStart();
    }
    // Only the very first pass accepts a bare ")". In a$(2,) the second pass hands the ")" to
    // ScanRequired, which finds no operand and fails.
    if (t == ')' && first) return finish();  // "()": the whole string
    first = false;
    const int r =
        ScanRequired(index, stack, 0, SINumExpr, kNumericItems, "Expecting a Numeric expression, TO or \")\"");
    if (r <= 0) return r;
    currentTemplate_ = literal ? T("StrLiteral (Start [" TV_B " TO " TV_N "End]" TV_B " )")
                       : sliced ? T("String (Start [" TV_B " TO " TV_N "End]" TV_B " )")
                                : T("StrVar (Subscript/Start [" TV_B ", TO " TV_N "End]" TV_B " )");
    t = stack.ItemTypeAt(index);
    if (t == ')') return finish();
    if (t == KwTo) {
      ++index;
      return toWithStart();
    }
    if (t == ',') {
      if (variable) {
        subscripted = true;
        ++index;
        continue;
      }
      currentMessage_ = literal ? "Cannot Subscript a String Literal." : "Cannot Subscript a Sliced String.";
      return kCodeError;
    }
    currentMessage_ = "Expecting <comma> or <Close Bracket>.";
    return t == SIEol ? 0 : kCodeError;
  }
}

// ---- Keywords --------------------------------------------------------------------

int SyntaxChecker::CheckKeyword(int code, int& index, const TParseStack& stack) {
  if (!Enter()) return Abort();
  // Index has already passed the keyword, so 2 means that the keyword is item 1. There a colour
  // item such as PAPER 2 counts as a statement of its own; elsewhere it remains a colour item for
  // the rule that asked for it.
  const bool atStart = index == 2;
  const int savedExpected = expectedItem_;
  const std::string savedTemplate = currentTemplate_;

  expectedItem_ = KeywordKind(code);
  int result = KeywordKind(code) == 0 ? 0 : RunRule(code, index, stack);

  // FN is announced as either type; once its rule has settled on one, the expectation is narrowed
  // to match.
  if (expectedItem_ == SIAnyExpr && (result == SINumExpr || result == SIStrExpr)) expectedItem_ = result;
  if (expectedItem_ == SIColourItem && atStart && savedExpected != 0) expectedItem_ = SIStatement;
  if (result == SIColourItem && atStart) result = SIStatement;

  // A statement ends where its rule ends (the text after a REM is its comment).
  if (result == SIStatement && stack.ItemTypeAt(index) != SIEol && stack.ItemTypeAt(index - 1) != KwRem) {
    currentMessage_ = "Expecting a End Of Line";
    result = kCodeError;
  }
  // Only a success gives the outer rule its view back. If the finished template still has a blue
  // marker, an optional part could yet be typed, so that template stays on display instead of the
  // caller's. After a failure the inner template and expected item are kept.
  if (result > 0) {
    SettleMarkers(currentTemplate_);
    if (!savedTemplate.empty() && !HasBlueMarker(currentTemplate_)) currentTemplate_ = savedTemplate;
    if (savedExpected != 0) expectedItem_ = savedExpected;
  }
  Leave();
  return result;
}

int SyntaxChecker::MatchTemplate(int& index, std::string_view prefix, const TParseStack& stack, int priority,
                                 const std::vector<int>& items, const std::vector<std::string_view>& parts,
                                 int resultItem) {
  // Matches items in order against the stack. The parts run parallel to items by index and may be
  // fewer, in which case the missing ones count as empty. SIOptional consumes no input: it marks
  // that the line may end before the item that follows it.
  if (expressionType_ == 0) expressionType_ = resultItem;
  const size_t n = items.size();
  auto part = [&](size_t j) { return j < parts.size() ? parts[j] : std::string_view(); };

  for (size_t i = 0; i < n; ++i) {
    if (!Step()) return Abort();
    const int item = items[i];
    if (item == SIOptional) continue;
    const bool followsOptional = i > 0 && items[i - 1] == SIOptional;
    const bool ended = stack.ItemTypeAt(index) == SIEol;

    // The template: the earlier parts, the current one in blue, the rest.
    size_t current = i;
    if (item == SIEol) {
      // At the end the last real part stays the highlighted one.
      for (size_t j = i; j-- > 0;)
        if (items[j] != SIOptional && items[j] != SIEol) {
          current = j;
          break;
        }
    }
    std::string t(prefix);
    for (size_t j = 0; j < current; ++j) t += part(j);
    int open = 0;
    if (followsOptional && ended) {
      t += OpenBracket(t);
      ++open;
    }
    t += T(TV_B);
    t += part(current);
    std::string rest;
    bool pendingOpen = false;
    // Optional parts nest, because every bracket opened is closed at the very end of the text: A,
    // optional B, optional C is shown as A [B [C]]. pendingOpen delays the bracket until a part
    // with text comes, so an empty part does not produce a lone bracket.
    for (size_t k = current + 1; k < n; ++k) {
      if (items[k] == SIOptional) {
        pendingOpen = true;
        continue;
      }
      const std::string_view p = part(k);
      if (p.empty()) continue;
      if (pendingOpen) {
        // The bracket test needs the text that will really stand before it, so the marker which is
        // added to t only later is included here.
        rest += OpenBracket(t + std::string(T(TV_N)) + rest);
        ++open;
        pendingOpen = false;
      }
      rest += p;
    }
    if (!rest.empty() || open > 0) {
      t += T(TV_N);
      t += rest;
    }
    t.append(static_cast<size_t>(open), ']');
    currentTemplate_ = std::move(t);

    if (followsOptional && ended) {
      // The optional tail is left out.
      expectedItems_ = MakeSet({item});
      return resultItem;
    }

    const int found = stack.ItemTypeAt(index);
    std::string_view failure;
    // Failure is only a view, so a message built at run time needs this string to own it until it
    // is copied into currentMessage_.
    std::string failureText;
    switch (item) {
      case SINumVar:
        if (!(IsNumeric(found) && InSet(kVariableItems, found))) failure = "Expecting a Numeric Variable.";
        break;
      case SIStrVar:
        if (!(IsString(found) && InSet(kVariableItems, found))) failure = "Expecting a String Variable.";
        break;
      case SINumExpr:
      case SIStrExpr:
      case SIAnyExpr: {
        // ScanRequired moves index past the expression itself, hence the continue that skips the
        // single step at the foot of the loop. Operators ranking at or below priority are left for
        // the next item of the rule.
        const int r = item == SINumExpr ? ScanRequired(index, stack, priority, item, kNumericItems,
                                                       "Expecting a Numeric expression.")
                      : item == SIStrExpr
                          ? ScanRequired(index, stack, priority, item, kStringItems, "Expecting a String expression.")
                          : ScanRequired(index, stack, priority, 0, kValueItems, "Expecting an expression.");
        if (r <= 0) return r;
        expectedItems_ = MakeSet({item});
        continue;
      }
      // Colons before the statement are skipped, and an empty statement is accepted. Each
      // successful path returns at once, so items listed after SIStatement would not be matched;
      // it has to be the last one in a rule.
      case SIStatement: {
        int t = stack.ItemTypeAt(index);
        while (t == ':') {
          if (!Step()) return Abort();
          t = stack.ItemTypeAt(++index);
        }
        if (t == SIEol) return resultItem;
        if (IsKeywordItem(t) && t < kFirstNonStatementCode) {
          ++index;
          const int r = CheckKeyword(t, index, stack);
          if (r <= 0) return r;
          if (r != SIColourItem && r != SIStatement && r != 58) {
            currentMessage_ = "Expecting a Valid Statement.";
            return kCodeError;
          }
          return resultItem;
        }
        currentMessage_ = "Expecting Keyword.";
        return kCodeError;
      }
      case SIAnyVar:
        if (!InSet(kVariableItems, found)) failure = "Expecting a Variable type.";
        break;
      case SIAnyVarNS:
        if (found == SINumVarSubs || found == SIStrVarSubs ||
            (!InSet(kNumericVarItems, found) && !InSet(kStringVarItems, found)))
          failure = "Expecting an un-subscripted variable.";
        break;
      default:
        if (found != item) {
          failureText = "Expecting a " + ExpectedName(item);
          failure = failureText;
        }
        break;
    }
    if (!failure.empty()) {
      currentMessage_ = std::string(failure);
      // As in the expression scanner, running out of items gives 0 and a wrong item gives an error
      // code.
      return found == SIEol ? 0 : kCodeError;
    }
    ++index;
    expectedItems_ = MakeSet({item});
  }
  return resultItem;
}

}  // namespace talvoc::basic
