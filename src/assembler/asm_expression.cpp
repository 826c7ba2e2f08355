// Expressions: strictly left to right, no precedence, parentheses for
// grouping; 32-bit values that wrap.
#include <algorithm>
#include <climits>

#include "assembler/assembler.h"
#include "assembler/asm_text.h"

namespace talvoc {
namespace {

using namespace asmtext;

// Parentheses are read by recursion, so this bounds the stack: the outermost text has depth 0, 256
// nested groups still evaluate, and one more level fails as a bad expression.
constexpr int kMaxNesting = 256;

// None has two uses: it is the pending operator before the first operand, and WordOperator's
// answer when no operator matches.
enum class Op { None, Add, Sub, Mul, Div, Mod, And, Or, Xor, Shl, Shr, Lt, Gt, Le, Ge, Eq, Ne };


// Takes in hex digits and the letters that mark a base, so a number runs on into a following
// letter such as A. "5AND 3" is read as the token "5A" and fails, while "5MOD 3" works because M
// ends the number.
bool IsNumberChar(char c) {
  c = Upper(c);
  return IsDigit(c) || (c >= 'A' && c <= 'F') || c == 'H' || c == 'O' || c == 'Q' || c == 'X';
}

int DigitValue(char c) {
  c = Upper(c);
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base used here, so ParseDigits rejects the character with its one comparison.
  return 99;
}

// Digits in the given base; false when empty, a digit is not of the base, or
// the value does not fit 32 bits.
bool ParseDigits(std::string_view s, int base, uint32_t& out) {
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d = DigitValue(c);
    if (d >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after each digit keeps v below 2^32 before the next multiplication, so the 64-bit
    // arithmetic cannot overflow however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  out = static_cast<uint32_t>(v);
  return true;
}

// The whole word must match, ignoring case, so the order of the rows does not matter and "<" is
// not mistaken for the start of "<=".
Op WordOperator(std::string_view w) {
  struct Row {
    const char* text;
    Op op;
  };
  static const Row rows[] = {{"AND", Op::And}, {"OR", Op::Or},   {"XOR", Op::Xor}, {"SHL", Op::Shl},
                             {"<<", Op::Shl},  {"SHR", Op::Shr}, {">>", Op::Shr},  {"MOD", Op::Mod},
                             {"<", Op::Lt},    {">", Op::Gt},    {"<=", Op::Le},   {">=", Op::Ge},
                             {"=", Op::Eq},    {"<>", Op::Ne},   {"!=", Op::Ne}};
  for (const Row& r : rows) {
    std::string_view t = r.text;
    if (t.size() != w.size()) continue;
    bool same = true;
    for (size_t i = 0; i < t.size() && same; ++i) same = Upper(w[i]) == t[i];
    if (same) return r.op;
  }
  return Op::None;
}

// Applies a pending operator; false for a division by zero.
bool Apply(Op op, uint32_t& acc, uint32_t b) {
  // Division, remainder and comparisons use these signed views; the other operators work on the
  // unsigned value, where wrapping is well defined. So -7 / 2 gives -3 and -7 MOD 2 gives -1.
  int32_t sa = static_cast<int32_t>(acc), sb = static_cast<int32_t>(b);
  switch (op) {
    case Op::None: acc = b; break;
    case Op::Add: acc += b; break;
    case Op::Sub: acc -= b; break;
    case Op::Mul: acc *= b; break;
    case Op::Div:
      if (b == 0) return false;
      // INT_MIN / -1 does not fit 32 bits and is undefined in C++. The wrapped result is INT_MIN
      // again, which acc already holds; the remainder below is 0 for the same reason.
      acc = (sa == INT_MIN && sb == -1) ? acc : static_cast<uint32_t>(sa / sb);
      break;
    case Op::Mod:
      if (b == 0) return false;
      acc = (sa == INT_MIN && sb == -1) ? 0 : static_cast<uint32_t>(sa % sb);
      break;
    case Op::And: acc &= b; break;
    case Op::Or: acc |= b; break;
    case Op::Xor: acc ^= b; break;
    // The count is masked because a shift by 32 or more is undefined: SHL 33 shifts by 1. SHR
    // shifts in zeros, so 80000000h SHR 1 is 40000000h.
    case Op::Shl: acc <<= (b & 31); break;
    case Op::Shr: acc >>= (b & 31); break;
    // Comparisons give all bits set (-1) for true, so AND, OR and XOR can combine their results
    // directly.
    case Op::Lt: acc = sa < sb ? 0xFFFFFFFFu : 0; break;
    case Op::Gt: acc = sa > sb ? 0xFFFFFFFFu : 0; break;
    case Op::Le: acc = sa <= sb ? 0xFFFFFFFFu : 0; break;
    case Op::Ge: acc = sa >= sb ? 0xFFFFFFFFu : 0; break;
    case Op::Eq: acc = sa == sb ? 0xFFFFFFFFu : 0; break;
    case Op::Ne: acc = sa != sb ? 0xFFFFFFFFu : 0; break;
  }
  return true;
}

}  // namespace

// Returns the position of the closeChar that matches a bracket already opened before start, or
// npos. Only the given pair is counted, so brackets of another kind are passed over.
size_t TZ80Assembler::FindClosingBracket(std::string_view text, char closeChar, size_t start,
                                         char openChar) {
  int depth = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      // Brackets inside quotes do not count, so the scan jumps to the closing quote. With no
      // closing quote the search fails as a whole.
      size_t q = text.find(c, i + 1);
      if (q == std::string_view::npos) return std::string_view::npos;
      i = q;
    } else if (c == openChar) {
      ++depth;
    } else if (c == closeChar) {
      if (depth == 0) return i;
      --depth;
    }
  }
  return std::string_view::npos;
}

void TZ80Assembler::Evaluate(std::string_view text, int32_t& value, int32_t& flags) const {
  evalDetail_.clear();
  int32_t v = 0;
  flags = EvaluateRange(text, v, 0);
  // On failure the caller's value stays as it was; EvaluateSubstring instead sets LastValue to 0.
  if (flags == 0) value = v;
}

void TZ80Assembler::EvaluateSubstring(std::string_view text, size_t length) {
  evalDetail_.clear();
  int32_t v = 0;
  LastFlags = EvaluateRange(text.substr(0, length), v, 0);
  LastValue = LastFlags == 0 ? v : 0;
}

// A number token (upper-cased while reading); the rules are tried in order.
int32_t TZ80Assembler::EvaluateNumber(std::string_view t, int32_t& value) const {
  size_t n = t.size();
  char first = t[0];
  char last = Upper(t[n - 1]);
  uint32_t v = 0;
  bool ok = false;
  if (n == 1 && first == '$') {
    // A lone $ is the address the statement started at, not a running one: ProcessLine copies pc_
    // to lineStart_ before the statement is handled.
    v = static_cast<uint32_t>(lineStart_);
    ok = true;
  } else if (IsDigit(first) && last == 'H') {
    ok = ParseDigits(t.substr(0, n - 1), 16, v);
  } else if (last == 'O' || last == 'Q') {
    ok = ParseDigits(t.substr(0, n - 1), 8, v);
  } else if (first == '&') {
    ok = ParseDigits(t.substr(1), 16, v);
  } else if (n >= 2 && first == '0' && Upper(t[1]) == 'X') {
    ok = ParseDigits(t.substr(2), 16, v);
  } else if (last == 'B' && first != '$' && first != '&') {
    // B is also a hex digit, so this test must come after the H, & and 0x rules and must leave out
    // $: "0x1B" and "$1B" are 27, while "10B" is binary 2.
    ok = ParseDigits(t.substr(0, n - 1), 2, v);
  } else if (first == '%') {
    ok = ParseDigits(t.substr(1), 2, v);
  } else if (first == '$') {
    ok = ParseDigits(t.substr(1), 16, v);
  } else {
    // Plain decimal stops at 2147483647, but the prefixed and suffixed forms may use all 32 bits:
    // 0FFFFFFFFH is accepted and becomes -1, 4294967295 is refused.
    ok = ParseDigits(t, 10, v) && v <= 0x7FFFFFFFu;
  }
  if (!ok) return kEvalBad;
  value = static_cast<int32_t>(v);
  return 0;
}

// Alternates between an operand and an operator, applying the pending operator as soon as its
// right side is known. For 2+3*4, acc goes 2, 5, 20. It returns 0 on success, otherwise error
// flags, and value is written only on success.
int32_t TZ80Assembler::EvaluateRange(std::string_view s, int32_t& value, int depth) const {
  // A failure notes what it stopped at, for the error message.
  const auto fail = [this](std::string_view what, int32_t flags = kEvalBad) {
    evalDetail_.assign(TrimBlanks(what));
    return flags;
  };
  if (depth > kMaxNesting) return fail(s);
  const size_t n = s.size();
  size_t i = 0;
  uint32_t acc = 0;
  Op pending = Op::None;
  auto skipBlanks = [&] {
    while (i < n && IsBlank(s[i])) ++i;
  };
  // The word (or the one character) at position at.
  auto wordAt = [&](size_t at) {
    size_t end = at;
    while (end < n && (IsLetter(s[end]) || IsDigit(s[end]) || s[end] == '.' || s[end] == '\'')) ++end;
    // Takes at least one character, so an error about a stray symbol still has something to show.
    return s.substr(at, std::max(end, at + 1) - at);
  };
  for (;;) {
    // An operand.
    skipBlanks();
    if (i >= n) return fail(s);  // empty, or ends with an operator
    bool negate = false;
    if (s[i] == '-') {
      // One sign is allowed before an operand: 3--2 is a subtraction followed by -2 and gives 5,
      // while 3---2 fails.
      negate = true;
      ++i;
      skipBlanks();
      if (i >= n) return fail(s);
      if (s[i] == '-') return fail(wordAt(i));
    }
    uint32_t operand = 0;
    char c = s[i];
    if (c == '(' || c == '[') {
      char close = c == '(' ? ')' : ']';
      size_t end = FindClosingBracket(s, close, i + 1, c);
      if (end == std::string_view::npos) return fail(s.substr(i));
      int32_t inner = 0;
      int32_t flags = EvaluateRange(s.substr(i + 1, end - i - 1), inner, depth + 1);
      // The inner call has already noted the text it stopped at, so its flags are passed up
      // without calling fail, which would replace that note.
      if (flags != 0) return flags;
      operand = c == '(' ? static_cast<uint32_t>(inner) : 0;
      i = end + 1;
    } else if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) return fail(s.substr(i));
      size_t len = end - i - 1;
      if (len < 1 || len > 4) return fail(s.substr(i, end + 1 - i));
      // The first character ends up in the highest byte used: 'AB' becomes 4142h. The limit of
      // four characters is what fits 32 bits.
      for (size_t k = i + 1; k < end; ++k) operand = (operand << 8) | static_cast<uint8_t>(s[k]);
      i = end + 1;
    } else if (IsLetter(c) || c == '.') {
      size_t start = i;
      while (i < n && (IsLetter(s[i]) || IsDigit(s[i]) || s[i] == '.' || s[i] == '\'')) ++i;
      std::string_view name = s.substr(start, i - start);
      int32_t found;
      // A local name is stored under its global label, so .loop after MAIN is looked up as
      // MAIN.loop.
      if (name[0] == '.' && !globalLabelText_.empty()) {
        std::string full;
        full.reserve(globalLabelText_.size() + name.size());
        full.append(globalLabelText_).append(name);
        found = FindSymbolIndex(full);
      } else {
        found = FindSymbolIndex(name);
      }
      if (found < 0) return fail(name, kEvalBad | kEvalUndefined);
      const TAsmSymbol& sym = symbols_[static_cast<size_t>(found)];
      // An ordinary label left from the previous pass is accepted here, which is how forward
      // references get their value. A SET symbol may change during a pass, so its old value must
      // not be used before its first SET.
      if ((sym.Flags & kSymbolSetFlag) && (sym.Flags & kSymbolPreviousPass)) {
        return fail(name, kEvalBad | kEvalUndefined);  // a SET symbol not yet set in this pass
      }
      operand = static_cast<uint32_t>(sym.Value);
    } else if (IsDigit(c) || c == '$' || c == '%' || c == '&') {
      // In operand position % and & start a number; after an operand the switch below reads them
      // as MOD and AND. So %11 is 3 and 5%3 is 2.
      size_t start = i++;
      while (i < n && IsNumberChar(s[i])) ++i;
      int32_t v = 0;
      if (EvaluateNumber(s.substr(start, i - start), v) != 0) return fail(s.substr(start, i - start));
      operand = static_cast<uint32_t>(v);
    } else {
      return fail(wordAt(i));
    }
    // Negation is done in unsigned arithmetic, so 80000000h wraps to itself instead of
    // overflowing.
    if (negate) operand = 0u - operand;
    if (!Apply(pending, acc, operand)) return fail(s);  // a division by zero

    // An operator, or the end.
    skipBlanks();
    if (i >= n) break;
    c = s[i];
    switch (c) {
      // continue goes on with the outer loop for the next operand, while break in the default case
      // leaves just the switch and tries the operator words.
      case '+': pending = Op::Add; ++i; continue;
      case '-': pending = Op::Sub; ++i; continue;
      case '*': pending = Op::Mul; ++i; continue;
      case '/': pending = Op::Div; ++i; continue;
      case '&': pending = Op::And; ++i; continue;
      case '|': pending = Op::Or; ++i; continue;
      case '^': pending = Op::Xor; ++i; continue;
      case '%': pending = Op::Mod; ++i; continue;
      default: break;
    }
    size_t start = i;
    while (i < n && (IsLetter(s[i]) || s[i] == '<' || s[i] == '>' || s[i] == '=' || s[i] == '!' ||
                     s[i] == '&')) {
      ++i;
    }
    pending = WordOperator(s.substr(start, i - start));
    if (pending == Op::None) return fail(i > start ? s.substr(start, i - start) : wordAt(start));  // text left over
  }
  value = static_cast<int32_t>(acc);
  return 0;
}

// Reads one operand from pos and leaves pos at the comma, at the end of the text, or just after a
// string. It does not check what follows; callers such as GetSingleValue do that.
TZ80Assembler::Operand TZ80Assembler::GetOperandValue(std::string_view ops, size_t& pos,
                                                      bool stringsAllowed) {
  Operand r;
  evalDetail_.clear();
  const size_t n = ops.size();
  size_t i = pos;
  while (i < n && IsBlank(ops[i])) ++i;
  const size_t start = i;
  while (i < n && ops[i] != ',') {
    char c = ops[i];
    if (c == '\'' || c == '"') {
      size_t close = ops.find(c, i + 1);
      if (close == std::string_view::npos) {
        i = n;  // an unclosed quote runs to the end
        break;
      }
      // Two or more quoted characters make a string, even though EvaluateRange could pack up to
      // four into a number. A single one stays part of the expression, so 'A'+1 gives 66, and
      // skipping the quotes keeps ',' from ending the operand.
      if (close - i - 1 >= 2) {
        // A string: the characters between the operand's first and last.
        r.kind = Operand::String;
        r.text = ops.substr(start + 1, close - start - 1);
        pos = close + 1;
        return r;
      }
      i = close + 1;
      continue;
    }
    ++i;
  }
  pos = i;
  std::string_view expr = ops.substr(start, i - start);
  // Where strings are allowed, an operand of nothing but blanks counts as an empty string;
  // elsewhere it goes on to fail as an expression.
  if (stringsAllowed) {
    bool blank = true;
    for (char c : expr) blank = blank && IsBlank(c);
    if (blank) {
      r.kind = Operand::String;
      r.text = {};
      return r;
    }
  }
  EvaluateSubstring(expr, expr.size());
  if (LastFlags == 0) {
    r.kind = Operand::Value;
    r.value = LastValue;
  } else {
    r.kind = Operand::Error;
    r.error = (LastFlags & kEvalUndefined) ? asmerr::UndefinedSymbol : asmerr::BadExpression;
  }
  return r;
}

void TZ80Assembler::RecordOperandError(const Operand& op, bool counted) {
  // A string has no error code of its own, so one found where a value is needed is reported as a
  // bad expression.
  AddError(op.kind == Operand::Error ? op.error : asmerr::BadExpression, counted);
}

}  // namespace talvoc
