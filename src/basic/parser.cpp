// The syntax checker's line-level driver: what kind of line the text is, the
// check of a bare expression and of a line of statements, and the verdict
// they leave.
#include "basic/parser.h"

#include "basic/parser_internal.h"

#include <pthread.h>

#include <algorithm>
#include <limits>

namespace talvoc::basic {

using namespace parser_detail;

namespace {

// Column of item i; items past the end take the end-of-line column.
int PositionAt(const TParseStack& stack, int i) {
  if (stack.Count() == 0) return 0;
  if (i < 0) i = 0;
  if (i >= stack.Count()) i = stack.Count() - 1;
  return stack.Peek(i).Position;
}

std::string ExpectedSuffix(int expectedItem) {
  return std::string(T(TV_G " [")) + SyntaxItemName(expectedItem) + "]";
}

// The hint for a statement that does not begin with a keyword it may begin
// with; colour marks the statement being typed (1) or in error (2).
std::string StatementTemplate(bool numbered, bool first, char colour) {
  std::string t(numbered ? (first ? "LineNumber\x10? Statement" : "LineNumber Statement : \x10?Statement")
                         : (first ? "\x10?Statement" : "Statement : \x10?Statement"));
  t[t.find('\x10') + 1] = colour;
  if (first) t += std::string(T(TV_N " [ : Statement]"));
  return t;
}

// The checker's work is bounded by the size of the statement.
constexpr long kStepsPerItem = 64;
constexpr long kBaseSteps = 1024;

// Nesting: no item opens more than a few levels of the scanner and rules,
// and no character more than two.
constexpr int kDepthPerItem = 4;
constexpr int kBaseDepth = 16;
constexpr size_t kDepthPerChar = 2;
// Host stack per character of a deeply nested text (a level takes under 600
// bytes in an optimised build; the rest is margin for other builds).
constexpr size_t kStackPerChar = 4096;
constexpr size_t kBaseStack = 64 * 1024;
// Longer than any line the machine's memory can hold: the stack made for a
// longer text is made for this many characters.
constexpr size_t kLongestLine = 0xC000;

// Runs work on a thread of its own with a stack of the given size, and
// waits for it. False when no such thread could be made.
bool RunOnStack(size_t stackBytes, void (*work)(void*), void* context) {
  struct Job {
    void (*work)(void*);
    void* context;
  } job{work, context};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool ok = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
                  pthread_create(
                      &thread, &attr,
                      [](void* p) -> void* {
                        auto* j = static_cast<Job*>(p);
                        j->work(j->context);
                        return nullptr;
                      },
                      &job) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

}  // namespace

void SyntaxChecker::StartBounds(int items) {
  depth_ = 0;
  depthLimit_ = std::min(kBaseDepth + kDepthPerItem * items, depthCap_);
  steps_ = 0;
  stepLimit_ = kBaseSteps + kStepsPerItem * items;
  aborted_ = false;
}

template <typename Check>
TParseError SyntaxChecker::OnStackFor(size_t textLength, Check check) {
  if (depthCap_ != kCallerDepth) return check();  // already on a stack made for it
  // Most lines are checked here; one that nests deeper than this stack is
  // trusted with is checked again from the same state on a stack made for it.
  const SyntaxChecker before = *this;
  capReached_ = false;
  TParseError v = check();
  if (!capReached_) return v;
  const long work = work_;
  *this = before;
  work_ = work;
  const size_t chars = std::min(textLength + 2, kLongestLine);
  struct Context {
    Check* check;
    TParseError result;
  } context{&check, {}};
  depthCap_ = static_cast<int>(chars * kDepthPerChar);
  const bool ran = RunOnStack(kBaseStack + chars * kStackPerChar, [](void* p) {
    auto* c = static_cast<Context*>(p);
    c->result = (*c->check)();
  }, &context);
  depthCap_ = kCallerDepth;
  return ran ? std::move(context.result) : v;
}

SyntaxChecker::SyntaxChecker() : currentMessage_("Ok.") {}

TParseError SyntaxChecker::CheckExpression(std::string_view text) {
  return OnStackFor(text.size(), [&] { return CheckExpressionHere(text); });
}

TParseError SyntaxChecker::CheckExpressionHere(std::string_view text) {
  expressionType_ = 0;
  expectedItem_ = 0;
  errorItemIndex_ = 0;
  currentTemplate_.clear();
  currentMessage_.clear();

  TParseError v;
  const std::string normalised = NormaliseStatementText(text);
  TParseStack stack;
  BuildItemStack(normalised, stack);
  StartBounds(stack.Count());

  int index = 1;
  const int result = ScanExpression(index, stack, 0, true, 0);
  currentTemplate_ += ExpectedSuffix(expectedItem_);

  if (result > 0) {
    currentTemplate_ = IsNumeric(expressionType_) ? std::string(T(TV_B "Numeric Expression"))
                                                  : std::string(T(TV_B "String Expression"));
    if (IsNumeric(result) || IsString(result)) {
      v.Code = kCodeAccepted;
      currentMessage_.clear();
    } else {
      v.Code = kCodeError;
    }
    v.Statement = 1;
    if (v.Code == kCodeAccepted && SplitStatements(normalised).size() > 1) {
      v.Message = "Multiple Expressions not allowed.";
      v.Code = kCodeError;
    } else if (stack.ItemTypeAt(index) == SIEol) {
      v.Message = currentMessage_;
    } else {
      v.Code = kCodeError;
      v.Message = "Expected End of Line.";
      v.ErrorStart = PositionAt(stack, index);
      v.ErrorEnd = PositionAt(stack, stack.Count() - 1);
    }
  } else {
    if (currentTemplate_.empty() || !HasBlueMarker(currentTemplate_)) {
      currentTemplate_ = IsNumeric(expressionType_)  ? std::string(T(TV_B "Numeric Expression"))
                         : IsString(expressionType_) ? std::string(T(TV_B "String Expression"))
                                                     : std::string(T(TV_B "Expression"));
    }
    if (stack.ItemTypeAt(index) == SIStrVar) currentMessage_ = "String variables must be single letters.";
    v.Message = currentMessage_;
    v.Code = result == 0 ? kCodeError : result;
    v.ErrorStart = PositionAt(stack, index);
    v.ErrorEnd = PositionAt(stack, errorItemIndex_ != 0 ? errorItemIndex_ : index + 1);
    if (v.ErrorEnd < v.ErrorStart) v.ErrorEnd = v.ErrorStart;
    v.Statement = 1;
  }
  v.Template = currentTemplate_;
  v.Text = normalised;
  v.LineNumber = 0;
  return v;
}

TParseError SyntaxChecker::CheckStatements(std::string_view text, bool hasLineNumber) {
  return OnStackFor(text.size(), [&] { return CheckStatementsHere(text, hasLineNumber); });
}

TParseError SyntaxChecker::CheckStatementsHere(std::string_view text, bool hasLineNumber) {
  TParseError v;
  const size_t firstNonBlank = text.find_first_not_of(' ');
  std::string_view rest = firstNonBlank == std::string_view::npos ? std::string_view() : text.substr(firstNonBlank);
  std::string lineNumberText;
  if (hasLineNumber) {
    size_t digits = 0;
    while (digits < rest.size() && IsDigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    long number = 0;
    for (size_t i = 0; i < digits && number <= 9999; ++i) number = number * 10 + (rest[i] - '0');
    if (digits == 0 || number > 9999) {
      v.Message = "Invalid Line Number";
      v.Statement = 1;
      v.Template = std::string(T(TV_R "LineNumber" TV_N " [ : Statement]"));
      v.Code = kCodeError;
      v.Text = std::string(rest);
      v.ErrorStart = 1;
      v.ErrorEnd = static_cast<int32_t>(digits + 1);
      return v;
    }
    v.LineNumber = static_cast<int32_t>(number);
    lineNumberText = std::to_string(number) + " ";
    rest = rest.substr(digits);
  }

  const std::string normalised = NormaliseStatementText(rest);
  v.Text = lineNumberText + normalised;
  if (normalised.empty()) {
    v.Message = "Ok";
    return v;
  }
  const std::vector<StatementText> statements = SplitStatements(normalised);
  TParseStack stack;
  const int offset = static_cast<int>(lineNumberText.size());
  for (size_t s = 0; s < statements.size(); ++s) {
    const int number = static_cast<int>(s + 1);
    const bool first = s == 0;
    const bool last = s + 1 == statements.size();
    currentTemplate_.clear();
    expectedItem_ = 0;
    currentMessage_.clear();
    errorItemIndex_ = 0;
    BuildItemStack(statements[s].Text, stack);
    StartBounds(stack.Count());
    const int base = statements[s].Column + offset;

    int index = 1;
    const int head = stack.ItemTypeAt(1);
    int result;
    if (IsKeywordItem(head)) {
      index = 2;
      if (head == KwRem) {
        v.Template = "REM Comments";
        v.Message.clear();
        v.ErrorStart = 0;
        v.ErrorEnd = 0;
        v.Code = kCodeAccepted;
        v.Statement = number;
        return v;
      }
      if (head >= kFirstNonStatementCode) {
        const std::string_view name = KeywordName(head);
        v.Message = "Keyword " + std::string(name) + " Cannot start a line.";
        v.Code = kCodeError;
        v.Statement = number;
        v.ErrorStart = base + PositionAt(stack, 1) - 1;
        v.ErrorEnd = v.ErrorStart + static_cast<int32_t>(name.size());
        v.Template = StatementTemplate(hasLineNumber, first, 2);
        return v;
      }
      result = CheckKeyword(head, index, stack);
      currentTemplate_ += ExpectedSuffix(expectedItem_);
      if (result > 0 && result != SIStatement) result = kCodeError;
    } else {
      result = head;
    }

    if (stack.ItemTypeAt(index) == SIStrVar) currentMessage_ = "String variables must be single letters.";
    v.Message = currentMessage_;
    v.Code = result;
    v.Statement = number;
    if (result == SIStatement) {
      v.Template = currentTemplate_;
      v.ErrorStart = 0;
      v.ErrorEnd = 0;
      continue;
    }
    v.ErrorStart = base + PositionAt(stack, index) - 1;
    v.ErrorEnd = v.ErrorStart + PositionAt(stack, errorItemIndex_ != 0 ? errorItemIndex_ : index + 1) -
                 PositionAt(stack, index);
    if (v.ErrorEnd < v.ErrorStart) v.ErrorEnd = v.ErrorStart;
    if (result <= 0) {
      v.Code = (result == 0 || !last) ? kCodeError : result;
      v.Template = currentTemplate_;
      return v;
    }
    // The statement does not begin with a keyword.
    v.Template = StatementTemplate(hasLineNumber, first, 1);
    v.Message = "Expecting Keyword.";
    const bool empty = head == SIEol;
    v.Code = empty ? kCodeAccepted : kCodeError;
    if (!empty || last) return v;
  }
  v.Message = "Ok";
  return v;
}

TParseError SyntaxChecker::ParseLine(std::string_view text) {
  std::string filtered;
  filtered.reserve(text.size());
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 && u <= 164) filtered += c;
  }
  expressionType_ = 0;
  errorItemIndex_ = 0;
  expectedItem_ = 0;
  currentMessage_.clear();

  TParseError v;
  v.Text = filtered;
  v.Template = std::string(T(TV_B "LineNumber" TV_N "/" TV_B "Statement" TV_N "/" TV_B "Expression"));
  const size_t firstNonBlank = filtered.find_first_not_of(' ');
  const std::string_view s =
      firstNonBlank == std::string::npos ? std::string_view() : std::string_view(filtered).substr(firstNonBlank);

  const LineClass lineClass = ClassifyLine(s);
  switch (lineClass) {
    case LineClass::Indeterminate:
      if (!s.empty()) {
        v.Message = "Indeterminate line type";
        v.Code = kCodeIndeterminate;
      }
      break;
    case LineClass::Expression: {
      v = CheckExpression(s);
      bool plainWords = true;
      for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (IsSymbolChar(u) || IsDigit(u)) plainWords = false;
      }
      if (plainWords) {
        // A lone word may be a keyword still being typed.
        TParseError statements = CheckStatements(s, false);
        if (statements.Code == kCodeError) {
          v = std::move(statements);
          v.Message = "Expecting Keyword or Expression";
          v.Code = kCodeKeywordOrExpression;
        }
      }
      break;
    }
    case LineClass::Statements:
      v = CheckStatements(s, false);
      break;
    case LineClass::Numbered:
      v = CheckStatements(s, true);
      break;
    case LineClass::LineNumberOnly:
      v.Template = std::string(T("LineNumber [" TV_B "Statement" TV_B "]"));
      break;
  }
  if (lineClass != LineClass::Numbered) v.LineNumber = 0;
  if (v.Code < 0) {
    // The item that was being typed is shown in red.
    for (size_t i = 0; i + 1 < v.Template.size(); ++i)
      if (v.Template[i] == kColourByte && v.Template[i + 1] == 1) v.Template[i + 1] = 2;
  }
  if (v.Code == kCodeAccepted) v.Message = "Ok, ";
  v.Expected = expectedItems_;
  return v;
}

}  // namespace talvoc::basic
