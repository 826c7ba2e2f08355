/*
 * Translates a tokenised Spectrum BASIC program area into Z80 assembler source, one labelled block
 * per statement. Compile splits the lines into statements, and Generate turns a statement into
 * code, reading its expressions into reverse Polish order and then emitting calls that work on the
 * ROM's calculator stack. Along the way the shared lists of runtime flags, variables and string
 * constants record what the code refers to, so that the routines, the variable allocator and the
 * constants can be written after the program. A statement that cannot be translated keeps its
 * label but gets only a marker comment, and is reported unless it is a REM. The lists must match
 * the final set of compiled statements, so they are rebuilt when some of these turn out to depend
 * on a variable nothing sets.
 */
#include "assembler/basic_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "assembler/basic_runtime.h"
#include "basic/keywords.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "core/system_variables.h"

namespace talvoc {
namespace {

namespace rt = basic_runtime;
using basic::kNumberMarker;

// Token codes of the statements and functions the compiler knows.
enum : uint8_t {
  // These values are compared directly with bytes of the program text. They lie above the letters
  // and digits, so one byte is enough to tell a token from a name or a number.
  kRnd = 165,
  kPi = 167,
  kInt = 186,
  kPeek = 190,
  kChr = 194,
  kNot = 195,
  kOr = 197,
  kAnd = 198,
  kLessEq = 199,
  kGreaterEq = 200,
  kNotEqual = 201,
  kThen = 203,
  kTo = 204,
  kStep = 205,
  kBorder = 231,
  kDim = 233,
  kRem = 234,
  kFor = 235,
  kGoTo = 236,
  kLet = 241,
  kPause = 242,
  kNext = 243,
  kPoke = 244,
  kIf = 250,
};

// The ROM's own PI (the calculator's stk-pi/2 doubled), not a rounding of
// the decimal value.
constexpr uint8_t kRomPi[5] = {0x82, 0x49, 0x0F, 0xDA, 0xA2};

// Compile searches the generated code for this text to decide whether the label must be written,
// so jumps to the end have to use this constant.
constexpr std::string_view kEndLabel = "ProgramEnd";
constexpr size_t kCommentColumn = 39;  // 0-based: column 40

// Lower case is enough because SplitStatements folds capitals outside strings and REM text.
bool IsLetter(uint8_t c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// These take one operand on their right. The expression reader pushes them without popping
// anything, and the code generator checks one stack entry for them instead of two.
bool IsPrefixFunction(int op) { return op == kInt || op == kPeek || op == kChr || op == kNot || op == kUnaryMinus; }

// Reading past the end gives 0, which matches no letter, digit, token or punctuation tested here,
// so the parsers can look ahead without checking the length first.
uint8_t At(std::string_view s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }

// Printable text for a comment: codes below 32 would break the line.
std::string CommentText(std::string_view text) {
  std::string r(text);
  for (char& c : r) {
    if (static_cast<uint8_t>(c) < 32) c = '?';
  }
  return r;
}

std::string NumberComment(std::string_view bytes) {
  return basic::FormatSpectrumNumber(basic::SpectrumToFloat(bytes));
}

// Produces the code that puts one five-byte number on the calculator stack. When bytes 0, 3 and 4
// are zero, E takes the sign byte and D the value: 10 is 0,0,10,0,0 and gives DE = 2560. Otherwise
// the five bytes go into A, E, D, C and B in that order: 300 is 0,0,44,1,0 and gives A = 0, DE =
// 11264, BC = 1.
std::string NumberCode(std::string_view b) {
  auto u = [&](size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(b[i])); };
  if (u(0) == 0 && u(3) == 0 && u(4) == 0) {
    return "   LD   DE," + std::to_string(u(1) + 256 * u(2)) +
           "\n   CALL StackShortInt ; Stack Signed Word (" + NumberComment(b) + ")\n\n";
  }
  return "   LD   A," + std::to_string(u(0)) + "\n   LD   DE," + std::to_string(u(1) + 256 * u(2)) +
         "\n   LD   BC," + std::to_string(u(3) + 256 * u(4)) + "\n   CALL $2AB6   ; [ROM] STACK-STORE (" +
         NumberComment(b) + ")\n\n";
}

// The ROM's calculator literal of a numeric comparison or AND.
int CalculatorLiteral(int op) {
  switch (op) {
    case kAnd: return 0x08;
    case kLessEq: return 0x09;
    case kGreaterEq: return 0x0A;
    case kNotEqual: return 0x0B;
    case '>': return 0x0C;
    case '<': return 0x0D;
    case '=': return 0x0E;
    default: return -1;
  }
}

// The result is used only in the comment of a generated line, so it has no effect on the code.
std::string OperatorName(int op) {
  switch (op) {
    case kUnaryMinus: return "neg";
    case kLessEq: return "<=";
    case kGreaterEq: return ">=";
    case kNotEqual: return "<>";
    default: break;
  }
  if (op >= basic::kFirstToken) {
    std::string_view k = basic::TokenKeyword(op);
    return std::string(k);
  }
  return std::string(1, static_cast<char>(op));
}

// The statement text as the listing shows it, for the comment.
std::string ListingText(std::string_view statement) {
  return CommentText(basic::DeTokeniseLine(statement));
}

// Whether a statement (or, with inside, one of the statements a THEN or a
// colon starts within its text) is NEXT followed by letter.
bool StartsNext(std::string_view s, size_t at, char letter) {
  // Comparing a single character is enough for a loop variable, whose name is one letter.
  return At(s, at) == kNext && At(s, at + 1) == static_cast<uint8_t>(letter);
}

// Searches for a NEXT that does not begin the statement; MatchingNext tests position 0 itself.
// Text in quotation marks is passed over, so a colon in a string does not count as the start of a
// statement.
bool HasInnerNext(std::string_view s, char letter) {
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = At(s, i);
    if (c == '"') inString = !inString;
    if (inString) continue;
    if (c == kNumberMarker) {
      // Together with the loop's own step this passes the marker and its five bytes, any of which
      // could equal a colon or the THEN token.
      i += 5;
      continue;
    }
    if ((c == ':' || c == kThen) && StartsNext(s, i + 1, letter)) return true;
  }
  return false;
}

}  // namespace

// ---- Front end -------------------------------------------------------------------------------

std::vector<std::string> TBasicCompiler::SplitStatements(std::string_view body) {
  // Cuts a line's body at its colons and normalises what remains: spaces and control codes go,
  // capitals become small letters, while strings, stored numbers and REM text are copied as they
  // are. The parsers rely on this form and do not skip spaces themselves.
  std::vector<std::string> out;
  std::string cur;
  bool inString = false, wholeLine = false, raw = false;
  for (size_t i = 0; i < body.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(body[i]);
    if (raw) {
      cur += static_cast<char>(c);
      continue;
    }
    if (inString || c == '"') {
      // A doubled quotation mark inside a string switches the state off and on again, so the text
      // after it still counts as quoted.
      if (c == '"') inString = !inString;
      cur += static_cast<char>(c);
      continue;
    }
    if (c == kNumberMarker) {
      // The marker and its five bytes are copied as a unit before the tests below, which could
      // otherwise drop one of the bytes, change its case or take it for a colon.
      cur.append(body.substr(i, 6));
      i += 5;
      continue;
    }
    if (c >= 16 && c <= 21) {  // a colour control and its parameter
      ++i;
      continue;
    }
    if (c == 22 || c == 23) {  // AT and TAB with their two parameters
      i += 2;
      continue;
    }
    if (c <= ' ') continue;
    if (c == ':' && !wholeLine) {
      out.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    if (c == kRem) raw = true;  // the rest of the line is its text
    // From an IF that begins a statement to the end of the line the colons belong to the THEN
    // part. LET a=1: IF a THEN LET b=2: LET c=3 gives two statements, the second holding
    // everything from IF on.
    if (c == kIf && cur.empty()) wholeLine = true;
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    cur += static_cast<char>(c);
  }
  // An empty body still gives one empty statement, so the line gets a label that GO TO can reach.
  // A colon at the very end of a line adds no statement.
  if (!cur.empty() || out.empty()) out.push_back(std::move(cur));
  return out;
}

// Builds the name used in assembler labels: a$ becomes a_str, and a followed by a bracket becomes
// a_array. A BASIC name cannot contain an underscore, so these endings cannot clash with a numeric
// variable such as astr. On return pos is at the first character that is not part of the name.
std::string TBasicCompiler::ReadVariableName(std::string_view text, size_t& pos) {
  std::string name;
  for (; pos < text.size(); ++pos) {
    const uint8_t c = At(text, pos);
    if (IsLetter(c) || IsDigit(c)) {
      name += static_cast<char>(c);
    } else if (c == '$') {
      name += "_str";
    } else {
      break;
    }
  }
  // The bracket is only looked at, not consumed. A string name keeps its _str ending even before a
  // bracket.
  if (At(text, pos) == '(' && name.find("_str") == std::string::npos) name += "_array";
  return name;
}

// Returns the five bytes of the number at pos and moves pos behind it, or returns an empty string
// and leaves pos alone when there is no number.
std::string TBasicCompiler::ReadNumberLiteral(std::string_view text, size_t& pos) {
  const size_t start = pos;
  size_t p = pos;
  bool digits = false;
  while (IsDigit(At(text, p))) ++p, digits = true;
  if (At(text, p) == '.') {
    ++p;
    while (IsDigit(At(text, p))) ++p, digits = true;
  }
  if (!digits) return {};
  if (At(text, p) == 'e') {
    size_t q = p + 1;
    if (At(text, q) == '+' || At(text, q) == '-') ++q;
    // The e counts as an exponent only when a digit follows it, with or without a sign; otherwise
    // the literal ends in front of the e.
    if (IsDigit(At(text, q))) {
      while (IsDigit(At(text, q))) ++q;
      p = q;
    }
  }
  std::string bytes;
  if (At(text, p) == kNumberMarker && p + 6 <= text.size()) {
    // The number the line holds, exactly as the interpreter reads it.
    bytes = std::string(text.substr(p + 1, 5));
    p += 6;
  } else {
    // Without a stored value the digits themselves are converted, and a result that is not five
    // bytes long counts as no number.
    basic::ExactLiteralConverter conv;
    bytes = conv.Convert(text.substr(start, p - start));
    if (bytes.size() != 5) return {};
  }
  pos = p;
  return bytes;
}

// Reads the quoted text at pos, leaves pos behind the closing quotation mark and returns the
// number that the StringN label will carry. Text without a closing mark runs to the end of the
// statement.
int TBasicCompiler::ReadStringLiteral(std::string_view text, size_t& pos) {
  std::string value;
  ++pos;  // the opening quotation mark
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '"') {
      if (At(text, pos) != '"') break;
      ++pos;  // "" stands for one quotation mark
    }
    value += c;
  }
  auto found = std::find(CompilerStrings.begin(), CompilerStrings.end(), value);
  // For a text not met before, found is the end of the list, so the distance equals the index that
  // push_back is about to fill. It has to be taken first because push_back may invalidate the
  // iterator.
  const int index = static_cast<int>(found - CompilerStrings.begin());
  CompilerStrings.push_back(std::move(value));
  return index;
}

// A higher number binds tighter. NOT ranks below the comparisons, so NOT a=b means NOT (a=b),
// while INT x/2 means (INT x)/2. The result -1 marks a character that is no operator, such as a
// comma or TO, and ends the expression.
int TBasicCompiler::OperatorPrecedence(int op) {
  switch (op) {
    case kRnd: case kPi: case kInt: case kPeek: case kChr: return 11;
    case '^': return 10;
    case kUnaryMinus: return 9;
    case '*': case '/': return 8;
    case '+': case '-': return 6;
    case '<': case '=': case '>': case kLessEq: case kGreaterEq: case kNotEqual: return 5;
    case kNot: return 4;
    case kAnd: return 3;
    case kOr: return 2;
    default: return -1;
  }
}

// Converts infix text with an operator stack: 1+2*3 comes out as 1 2 3 * +. Reading stops at the
// first character that cannot continue the expression and pos is left there, so a caller must
// check that what follows is what its statement needs. False means that the expression is
// incomplete or uses something that is not compiled.
bool TBasicCompiler::ExpressionToRPN(std::string_view text, size_t& pos, std::vector<RpnItem>& items) {
  items.clear();
  std::vector<int> ops;
  bool operand = true;  // an operand is expected
  auto emitOp = [&](int op) {
    RpnItem item;
    item.op = op;
    items.push_back(std::move(item));
  };
  while (pos < text.size()) {
    const uint8_t c = At(text, pos);
    if (c == '"' || c == '.' || IsDigit(c) || IsLetter(c) || c == kRnd || c == kPi) {
      if (!operand) break;
      RpnItem item;
      if (c == '"') {
        item.kind = RpnItem::Kind::String;
        item.index = ReadStringLiteral(text, pos);
      } else if (IsLetter(c)) {
        item.kind = RpnItem::Kind::Variable;
        // A slice such as a$(2) is read as the name a_str and the expression then ends at the
        // bracket, which no caller accepts as the next character.
        item.name = ReadVariableName(text, pos);
        if (item.name.ends_with("_array")) return false;  // array elements are not compiled
      } else if (c == kRnd || c == kPi) {
        item.op = c;
        ++pos;
      } else {
        item.kind = RpnItem::Kind::Number;
        item.bytes = ReadNumberLiteral(text, pos);
        if (item.bytes.empty()) return false;
      }
      items.push_back(std::move(item));
      operand = false;
      continue;
    }
    if (c == '(') {
      if (!operand) break;
      ops.push_back('(');
      ++pos;
      continue;
    }
    if (c == ')') {
      // A closing bracket without an opening one in this expression ends it. Once an opening
      // bracket is known to be on the stack, the loop below cannot run it empty.
      auto open = std::find(ops.rbegin(), ops.rend(), '(');
      if (operand || open == ops.rend()) break;
      while (ops.back() != '(') {
        emitOp(ops.back());
        ops.pop_back();
      }
      ops.pop_back();
      ++pos;
      continue;
    }
    if (operand && c == '+') {  // a plus sign does nothing
      ++pos;
      continue;
    }
    if (operand && c == '-') {
      // A minus sign before a literal is folded into it, unless ^ follows
      // the literal (-2^2 is -(2^2)).
      size_t p = pos + 1;
      if (IsDigit(At(text, p)) || At(text, p) == '.') {
        // The literal is read through the copy p, so pos still stands on the minus sign if the
        // folding is given up.
        std::string bytes = ReadNumberLiteral(text, p);
        if (!bytes.empty() && At(text, p) != '^') {
          RpnItem item;
          item.kind = RpnItem::Kind::Number;
          item.bytes = NegateSpectrumBytes(bytes);
          items.push_back(std::move(item));
          pos = p;
          operand = false;
          continue;
        }
      }
      // An operand is still expected after a unary minus, so the flag stays set and further signs
      // or prefix functions may follow.
      ops.push_back(kUnaryMinus);
      ++pos;
      continue;
    }
    const int p = OperatorPrecedence(c);
    if (p < 0) break;
    if (IsPrefixFunction(c)) {
      if (!operand) break;
      // A prefix function has no left operand, so no waiting operator may be emitted yet: in 2*INT
      // x the multiplication has to stay on the stack until x has been read.
      ops.push_back(c);
      ++pos;
      continue;
    }
    if (operand) return false;  // a binary operator without its left operand
    // Equal precedences group from the left: 8-2-1 is (8-2)-1.
    while (!ops.empty() && ops.back() != '(' && OperatorPrecedence(ops.back()) >= p) {
      // In 2*3+4 the plus sign finds the multiplication waiting (8 is at least 6) and emits it
      // first. In 2+3*4 the plus sign stays, because 6 is less than 8.
      emitOp(ops.back());
      ops.pop_back();
    }
    ops.push_back(c);
    ++pos;
    operand = true;
  }
  // This covers both empty text and an expression that breaks off after an operator, such as 1+.
  if (operand) return false;
  while (!ops.empty()) {
    if (ops.back() == '(') return false;
    emitOp(ops.back());
    ops.pop_back();
  }
  return true;
}

// ---- Code generation -------------------------------------------------------------------------

bool TBasicCompiler::RPNToCode(const std::vector<RpnItem>& items, std::string& code, char& type) {
  // Generates code item by item while types mirrors what the calculator stack will hold at run
  // time, so that a type error or a missing operand is found here. On failure the runtime flags
  // are put back and code and type stay untouched.
  const auto savedFlags = RuntimeFlags;
  std::string types;  // '#' number or '$' string, newest last
  std::string out;
  auto fail = [&] {
    RuntimeFlags = savedFlags;
    return false;
  };
  auto need = [&](int flag) { RuntimeFlags[flag] = 1; };
  for (const RpnItem& item : items) {
    switch (item.kind) {
      case RpnItem::Kind::Number:
        if (item.bytes.size() != 5) return fail();
        out += NumberCode(item.bytes);
        // This must be the same test as the one in NumberCode, or the generated code would call
        // StackShortInt without the routine being included.
        if (static_cast<uint8_t>(item.bytes[0]) == 0 && item.bytes[3] == 0 && item.bytes[4] == 0) {
          need(rt::StackShortInt);
        }
        types += '#';
        continue;
      case RpnItem::Kind::String: {
        if (item.index < 0 || item.index >= static_cast<int>(CompilerStrings.size())) return fail();
        const std::string& text = CompilerStrings[item.index];
        // The text is cut only for the comment; the constant itself is written in full by
        // EmitStringConstants.
        std::string shown = text.size() > 25 ? text.substr(0, 25) + "..." : text;
        out += "   LD   HL,String" + std::to_string(item.index) +
               "\n   CALL StackStringVar   ; Stack String Const (\"" + CommentText(shown) + "\")\n\n";
        need(rt::StackStringVar);
        types += '$';
        continue;
      }
      case RpnItem::Kind::Variable: {
        const bool isString = item.name.find("_str") != std::string::npos;
        // The Var_ label marks a two-byte table entry that holds the variable's address, hence the
        // brackets that load its contents.
        out += "   LD   HL,(Var_" + item.name + ")   ; Address the var in VARS area\n";
        out += isString ? "   CALL StackStringVar\n\n" : "   CALL StackNumericVar\n\n";
        need(isString ? rt::StackStringVar : rt::StackNumericVar);
        // Generate hands this list on, and Compile uses it to reject statements whose variables
        // are not set by any compiled statement.
        reads_.push_back(item.name);
        types += isString ? '$' : '#';
        continue;
      }
      case RpnItem::Kind::Operator:
        break;
    }
    const int op = item.op;
    if (op == kRnd) {
      out += "   CALL RNDReplacement   ; Call the new RND Function.\n\n";
      need(rt::RNDReplacement);
      types += '#';
      continue;
    }
    if (op == kPi) {
      // The five bytes go into A, E, D, C and B, which makes DE = 73 + 256 * 15 = 3913 and BC =
      // 218 + 256 * 162 = 41690.
      out += "   LD   A," + std::to_string(kRomPi[0]) + "   ; Prepare PI for stacking\n   LD   DE," +
             std::to_string(kRomPi[1] + 256 * kRomPi[2]) + "\n   LD   BC," +
             std::to_string(kRomPi[3] + 256 * kRomPi[4]) + "\n   CALL $2AB6      ; [ROM] STACK-STORE (PI)\n\n";
      types += '#';
      continue;
    }
    if (IsPrefixFunction(op)) {
      // All the prefix functions take a number, and all but CHR$ return one, so the entry on the
      // type stack normally stays as it is.
      if (types.empty() || types.back() != '#') return fail();
      switch (op) {
        case kUnaryMinus:
          out += "   CALL NegateStackItem\n\n";
          need(rt::NegateStackItem);
          break;
        case kNot:
          // FFFBh is -5, the length of one stack entry, so adding it to STKEND gives the start of
          // the last value.
          out += "   LD   HL,($5C65) ; Address STKEND\n   LD   BC,$FFFB   ; Prepare to jump back 5 Bytes\n"
                 "   ADD  HL,BC      ; HL now points to the last value on the stack\n"
                 "   CALL $3501      ; [ROM] Call the NOT Function.\n\n";
          break;
        case kInt:
          out += "   CALL GetStackedNumber\n   CALL $36AF      ; [ROM] Call the INT routine.\n\n";
          need(rt::GetStackedNumber);
          break;
        case kPeek:
          // StackShortInt expects the sign in E and the low byte in D, so the byte read goes into
          // D and E is cleared: a byte of 200 is passed as DE = 51200.
          out += "   CALL $1E99      ; [ROM] puts address of next stacked integer in BC.\n"
                 "   LD   A,(BC)     ; load contents into A register.\n   LD   D,A\n   LD   E,0\n"
                 "   CALL StackShortInt\n\n";
          need(rt::StackShortInt);
          break;
        case kChr:
          out += "   CALL $35C9      ; [ROM] Call the CHR$ routine.\n\n";
          types.back() = '$';
          break;
      }
      continue;
    }
    // Binary operators.
    if (types.size() < 2) return fail();
    // Only the right operand's type is popped. The left one stays as the type of the result, since
    // adding strings gives a string and the numeric operators, comparisons included, give a
    // number.
    const char right = types.back();
    types.pop_back();
    const char left = types.back();
    if (left != right) return fail();
    if (left == '$') {
      if (op != '+') return fail();  // string comparisons and AND are not compiled
      out += "   CALL $359C        ; [ROM] Perform the Addition.\n\n";
      continue;
    }
    auto twoNumbers = [&](std::string_view rom, std::string_view comment, bool reclaim) {
      // With reclaim set, the code also drops one stack entry after the ROM routine, and the flag
      // for the extra routine is raised along with the call.
      out += "   CALL GetTwoStackedNumbers\n   CALL " + std::string(rom) + "        ; [ROM] " +
             std::string(comment) + "\n";
      if (reclaim) out += "   CALL ReclaimStackItem\n";
      out += "\n";
      need(rt::GetTwoStackedNumbers);
      if (reclaim) need(rt::ReclaimStackItem);
    };
    switch (op) {
      case '*': twoNumbers("$30CA", "Call the Multiplication routine.", true); break;
      case '/': twoNumbers("$31AF", "Call the Division routine.", true); break;
      case '-': twoNumbers("$300F", "Call the Subtraction routine.", true); break;
      case '+': twoNumbers("$3014", "Call the Addition routine.", true); break;
      case '^': twoNumbers("$3851", "Call the Exponentiation routine.", false); break;
      case kOr: twoNumbers("$351B", "Call the OR Function.", true); break;
      default: {
        // What reaches this point is a comparison or AND, and a byte that is neither makes the
        // whole expression fail. For = the literal is $0E, which is written twice: once for B and
        // once as the calculator's instruction.
        const int literal = CalculatorLiteral(op);
        if (literal < 0) return fail();
        char hex[8];
        std::snprintf(hex, sizeof hex, "$%02X", literal);
        // The comparison routine reads which test to make from B.
        out += std::string("   LD   B,") + hex + "      ; the calculator's " + OperatorName(op) +
               "\n   RST  28H\n   DEFB " + hex + "\n   DEFB $38        ; end-calc\n\n";
        break;
      }
    }
  }
  // A complete expression leaves exactly one value; an empty list of items fails here as well.
  if (types.size() != 1) return fail();
  type = types[0];
  // The new code is appended, which lets POKE and FOR collect several expressions in a row, to be
  // stacked in the order in which they are written.
  code += out;
  return true;
}

// Reads and generates one expression and moves pos behind it. If only the type is wrong, the code
// has already been appended, so a caller that gets false has to discard the statement's code.
bool TBasicCompiler::Expression(std::string_view text, size_t& pos, char wantType, std::string& code) {
  std::vector<RpnItem> items;
  char type = 0;
  return ExpressionToRPN(text, pos, items) && RPNToCode(items, code, type) && type == wantType;
}

// CompilerVars marks a loop variable with a leading F and any other variable with a leading
// asterisk.
bool TBasicCompiler::IsForVariable(const std::string& name) const {
  return std::find(CompilerVars.begin(), CompilerVars.end(), "F" + name) != CompilerVars.end();
}

// The statement of the NEXT that the ROM's FOR looks for when the loop has
// no pass: the first NEXT of the variable after the FOR. -1 when there is
// none, -2 when it lies inside a statement that is not split (after THEN).
int TBasicCompiler::MatchingNext(size_t forIndex, const std::string& name) const {
  // The search follows the order of the text and not the nesting of loops, and the name must
  // already be known to be a single letter.
  for (size_t k = forIndex + 1; k < CompilerStatements.size(); ++k) {
    const std::string& s = CompilerStatements[k];
    if (StartsNext(s, 0, name[0])) return static_cast<int>(k);
    if (HasInnerNext(s, name[0])) return -2;
  }
  return -1;
}

// Generates FOR by stacking start, limit and step, then passing the variable's address in DE and
// the address of the loop body in BC to UpdateFORVar. It returns false without tidying up;
// Generate restores the flags and the strings.
bool TBasicCompiler::GenerateFor(size_t index, Generated& g) {
  const std::string& s = CompilerStatements[index];
  size_t pos = 1;
  const std::string name = ReadVariableName(s, pos);
  // The loop variable must be one letter: strings, arrays and longer names all give a longer
  // result from ReadVariableName.
  if (name.size() != 1 || !IsLetter(At(s, 1)) || At(s, pos) != '=') return false;
  ++pos;
  std::string code;
  if (!Expression(s, pos, '#', code) || At(s, pos) != kTo) return false;
  ++pos;
  if (!Expression(s, pos, '#', code)) return false;
  if (At(s, pos) == kStep) {
    ++pos;
    if (!Expression(s, pos, '#', code)) return false;
  } else {
    // DE = 256 puts 1 in D and the positive sign in E, the form that StackShortInt takes.
    code += "   LD   DE,256     ; STEP not present - assume 1\n   CALL StackShortInt\n\n";
    RuntimeFlags[rt::StackShortInt] = 1;
  }
  // The loop body starts at the next statement, whose label is needed below, so a FOR at the very
  // end of the program is not compiled.
  if (pos != s.size() || index + 1 >= CompilerStatements.size()) return false;
  const int next = MatchingNext(index, name);
  if (next < 0) return false;
  // With FOR at index 3 and its NEXT at index 6, a loop without a pass jumps to the label of
  // statement 7, or to the end of the program if there is no statement 7.
  std::string exit = static_cast<size_t>(next) + 1 < CompilerStatements.size()
                         ? "Line" + CompilerLabels[next + 1]
                         : std::string(kEndLabel);
  code += "   LD   DE,(Var_" + name + ")   ; Address the var in VARS area\n";
  code += "   LD   BC,Line" + CompilerLabels[index + 1] + "        ; Store the address of the next line\n";
  code += "   CALL UpdateFORVar\n";
  code += "   JP   C," + exit + "   ; No pass: carry on after the NEXT\n\n";
  RuntimeFlags[rt::UpdateFORVar] = 1;
  g.code = std::move(code);
  g.forName = name;
  return true;
}

// Translates one statement, either completely or not at all. The command's token is at position 0
// and its operands start at 1. NEXT compiles only if its variable is already listed as a loop
// variable, so the FOR must have been generated and passed to AddVariable before.
TBasicCompiler::Generated TBasicCompiler::Generate(size_t index) {
  const std::string& s = CompilerStatements[index];
  Generated g;
  reads_.clear();
  if (s.empty()) {  // an empty statement does nothing
    g.compiled = true;
    return g;
  }
  const auto savedFlags = RuntimeFlags;
  const size_t savedStrings = CompilerStrings.size();
  size_t pos = 1;
  bool ok = false;
  std::string code;
  switch (At(s, 0)) {
    case kBorder:
      // The ROM's command sets the border and BORDCR (which the lower
      // screen and the key click use), and refuses colours above 7.
      ok = Expression(s, pos, '#', code) && pos == s.size();
      code += "   CALL $2294   ; [ROM] BORDER Command\n\n";
      break;
    case kPause:
      ok = Expression(s, pos, '#', code) && pos == s.size();
      code += "   CALL $1F3A   ; [ROM] PAUSE Command\n\n";
      break;
    case kPoke:
      ok = Expression(s, pos, '#', code) && At(s, pos) == ',';
      ++pos;
      // The address is stacked first and the value on top of it. If the comma was missing, ok is
      // already false and the second expression is not read.
      ok = ok && Expression(s, pos, '#', code) && pos == s.size();
      code += "   CALL $1E80   ; [ROM] POKE Command\n\n";
      break;
    case kGoTo: {
      // Only a line number; a computed GO TO is not compiled.
      std::string bytes = ReadNumberLiteral(s, pos);
      if (bytes.empty() || pos != s.size()) break;
      const long double line = std::floor(basic::SpectrumToFloat(bytes) + 0.5L);
      if (line < 0 || line > 9999) break;
      // As the ROM: the first line from that number on, or the end.
      auto target = std::lower_bound(lineNumbers_.begin(), lineNumbers_.end(), static_cast<int>(line));
      code = target == lineNumbers_.end() ? "   JP " + std::string(kEndLabel) + "\n"
                                          : "   JP Line" + std::to_string(*target) + "\n";
      ok = true;
      break;
    }
    case kLet: {
      const std::string name = ReadVariableName(s, pos);
      const bool isString = name.ends_with("_str");
      // One letter plus _str makes five characters, so a string variable with a longer name is
      // refused, while a numeric one may have any length.
      if (name.empty() || name.ends_with("_array") || (isString && name.size() != 5) ||
          At(s, pos) != '=') {
        break;
      }
      ++pos;
      if (!Expression(s, pos, isString ? '$' : '#', code) || pos != s.size()) break;
      code += "   LD   DE,(Var_" + name + ")   ; Address the var in VARS area\n";
      if (isString) {
        // For a string the routine gets two addresses: DE holds the contents of the table entry,
        // and the pushed BC is the address of the entry itself.
        code += "   LD   BC,Var_" + name + "\n   PUSH BC\n   CALL UpdateStrVar\n\n";
        RuntimeFlags[rt::UpdateStrVar] = 1;
      } else {
        code += "   CALL UpdateNumVar\n\n";
        RuntimeFlags[rt::UpdateNumVar] = 1;
      }
      g.assigned = name;
      ok = true;
      break;
    }
    case kFor:
      ok = GenerateFor(index, g);
      code = std::move(g.code);
      break;
    case kNext: {
      const std::string name = ReadVariableName(s, pos);
      // The check of the variable list keeps out a NEXT for which no FOR has been compiled.
      if (name.size() != 1 || pos != s.size() || !IsForVariable(name)) break;
      g.next = name;
      code = "   LD   HL,(Var_" + name + ")   ; Address the var in VARS area\n"
             "   CALL DoNext                 ; And sort out the loop where necessary.\n\n";
      RuntimeFlags[rt::DoNext] = 1;
      ok = true;
      break;
    }
    default:  // DIM and every other statement
      break;
  }
  // A statement can fail after part of it was translated. Restoring the flags and cutting the
  // string list back keeps routines and constants needed only by the discarded code out of the
  // output.
  if (!ok) {
    RuntimeFlags = savedFlags;
    CompilerStrings.resize(savedStrings);
    return Generated{};
  }
  g.compiled = true;
  g.code = std::move(code);
  g.reads = reads_;
  return g;
}

// Keeps one entry per variable, because the entries become Var_ labels and two of them for one
// name would define the label twice. After LET i and FOR i the entry *i is replaced by Fi, and in
// the opposite order Fi simply stays, as it has room for the plain value too.
void TBasicCompiler::AddVariable(const Generated& g) {
  auto has = [&](const std::string& entry) {
    return std::find(CompilerVars.begin(), CompilerVars.end(), entry) != CompilerVars.end();
  };
  if (!g.assigned.empty() && !has("*" + g.assigned) && !has("F" + g.assigned)) {
    CompilerVars.push_back("*" + g.assigned);
  }
  if (!g.forName.empty() && !has("F" + g.forName)) {
    std::erase(CompilerVars, "*" + g.forName);
    CompilerVars.push_back("F" + g.forName);
  }
}

std::string TBasicCompiler::BlockText(size_t index, const Generated& g) const {
  // The label is written even for an uncompiled statement, so that jumps and loop exits leading to
  // it still assemble.
  std::string block = "Line" + CompilerLabels[index] + ":    ; " + ListingText(CompilerStatements[index]) + "\n";
  if (g.compiled) return block + g.code;
  std::string_view keyword = basic::TokenKeyword(At(CompilerStatements[index], 0));
  return block + (keyword.empty() ? std::string("   ; [Uncompiled Statement]\n\n")
                                  : "   ; [Uncompiled " + std::string(keyword) + " Statement]\n\n");
}

// Works on the statements, labels and variables that are currently held, so these must be filled
// in first. An index past the end gives an empty string.
std::string TBasicCompiler::CompileStatement(size_t index) {
  if (index >= CompilerStatements.size()) return {};
  return BlockText(index, Generate(index));
}

// ---- The whole program -----------------------------------------------------------------------

void TBasicCompiler::Compile(std::string_view programArea) {
  // The object can be used again: the results of an earlier run are emptied before anything is
  // read.
  RuntimeFlags.fill(0);
  CompilerVars.clear();
  CompilerStatements.clear();
  CompilerLabels.clear();
  CompilerStrings.clear();
  CompilerOutput.clear();
  Uncompiled.clear();

  std::span<const uint8_t> area(reinterpret_cast<const uint8_t*>(programArea.data()), programArea.size());
  lineNumbers_.clear();
  std::vector<std::pair<int, int>> places;  // line and statement of each statement
  for (const basic::LineRecord& r : basic::ProgramLines(area, 0, static_cast<uint32_t>(area.size()))) {
    lineNumbers_.push_back(r.number);
    const std::string_view body = programArea.substr(r.body(), r.bodyEnd - r.body());
    std::vector<std::string> statements = SplitStatements(body);
    for (size_t k = 0; k < statements.size(); ++k) {
      CompilerStatements.push_back(std::move(statements[k]));
      CompilerLabels.push_back(k == 0 ? std::to_string(r.number)
                                      : std::to_string(r.number) + "_" + std::to_string(k));
      places.emplace_back(r.number, static_cast<int>(k) + 1);
    }
  }

  // The lines may lie out of order in memory, but GO TO searches this list by halves.
  std::sort(lineNumbers_.begin(), lineNumbers_.end());

  // Which statements compile: a statement that reads a variable no
  // compiled statement assigns stays uncompiled (the output would not
  // assemble), which may in turn leave others unassigned, and a NEXT goes
  // with its FOR.
  const size_t n = CompilerStatements.size();
  std::vector<char> blocked(n, 0);
  std::vector<Generated> gen;
  auto generateAll = [&] {
    // Starts from empty lists on each run, so nothing from a statement blocked since the last run
    // remains and the strings are numbered without gaps from it.
    RuntimeFlags.fill(0);
    CompilerVars.clear();
    CompilerStrings.clear();
    gen.assign(n, Generated{});
    // NEXT last: it compiles only for a variable a compiled FOR sets up.
    for (int nextPass = 0; nextPass < 2; ++nextPass) {
      for (size_t i = 0; i < n; ++i) {
        if (blocked[i] || (At(CompilerStatements[i], 0) == kNext) != (nextPass == 1)) continue;
        gen[i] = Generate(i);
        if (gen[i].compiled) AddVariable(gen[i]);
      }
    }
  };
  generateAll();
  bool anyBlocked = false;
  // Repeats until a round blocks nothing new. If nothing assigns c, the first round blocks LET
  // b=c, and the second then blocks LET a=b if b has no other assignment. It must end, because a
  // blocked statement is never released.
  for (bool changed = true; changed;) {
    std::set<std::string> assigned, loops;
    for (size_t i = 0; i < n; ++i) {
      if (!gen[i].compiled || blocked[i]) continue;
      if (!gen[i].assigned.empty()) assigned.insert(gen[i].assigned);
      // A loop variable counts as assigned for readers as well, but a NEXT accepts only this set,
      // so it falls together with the last FOR of its variable.
      if (!gen[i].forName.empty()) loops.insert(gen[i].forName);
    }
    changed = false;
    for (size_t i = 0; i < n; ++i) {
      if (!gen[i].compiled || blocked[i]) continue;
      bool known = gen[i].next.empty() || loops.contains(gen[i].next);
      for (const std::string& name : gen[i].reads) known = known && (assigned.contains(name) || loops.contains(name));
      if (!known) blocked[i] = 1, changed = true, anyBlocked = true;
    }
  }
  if (anyBlocked) generateAll();

  CompilerOutput.push_back("; Compiled BASIC: CLEAR 39999, load this code at 40000 and run it with RANDOMIZE USR 40000");
  CompilerOutput.push_back("   ORG  " + std::to_string(kCompiledOrg));
  CompilerOutput.push_back("");
  if (!CompilerVars.empty()) {
    // The allocator uses NumVars as its loop count, so it has to equal the number of entries that
    // EmitVariableAllocator writes.
    CompilerOutput.push_back("NumVars EQU " + std::to_string(CompilerVars.size()));
    CompilerOutput.push_back("");
    CompilerOutput.push_back("   CALL AllocateVars");
    CompilerOutput.push_back("");
  }
  bool endLabelUsed = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t first = At(CompilerStatements[i], 0);
    // A REM or an empty statement does nothing: leaving it out loses nothing.
    if (!gen[i].compiled && first != kRem && !CompilerStatements[i].empty())
      Uncompiled.push_back({places[i].first, places[i].second, std::string(basic::TokenKeyword(first))});
    const std::string block = BlockText(i, gen[i]);
    if (gen[i].compiled && gen[i].code.find(kEndLabel) != std::string::npos) endLabelUsed = true;
    size_t start = 0;
    // Only text that ends in a newline is copied, so code produced by Generate must finish with
    // one or its last line would be lost.
    for (size_t nl = block.find('\n'); nl != std::string::npos; nl = block.find('\n', start)) {
      CompilerOutput.push_back(block.substr(start, nl - start));
      start = nl + 1;
    }
  }
  // The label stands directly before the closing RET, so a jump to it ends the program like
  // running off its last statement.
  if (endLabelUsed) CompilerOutput.push_back(std::string(kEndLabel) + ":");
  CompilerOutput.push_back("   RET   ; END OF PROGRAM");
  CompilerOutput.push_back("");
  // Routines and data come after the RET, so the program cannot run into them. The alignment is
  // done last, when all the lines are present.
  EmitRuntimeRoutines();
  EmitVariableAllocator();
  EmitStringConstants();
  AlignComments();
}

void TBasicCompiler::EmitRuntimeRoutines() {
  for (const rt::Routine& r : rt::Routines()) {
    if (!RuntimeFlags[r.flag]) continue;
    // Raises the flags of the routines this one calls. The table is walked once, so a routine
    // needed only by another one must stand after it in the table to be written.
    for (int need : r.needs) {
      if (need >= 0) RuntimeFlags[need] = 1;
    }
    std::string_view text = r.text;
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n')) {
      CompilerOutput.emplace_back(text.substr(0, nl));
      text.remove_prefix(nl + 1);
    }
  }
}

void TBasicCompiler::EmitVariableAllocator() {
  if (CompilerVars.empty()) return;
  // Strings last: their changes of length move only the variables after
  // them.
  std::vector<std::string> vars;
  // Two walks over the list put the strings behind the numbers and keep the order within both
  // groups.
  for (const std::string& v : CompilerVars) {
    if (v.find("_str") == std::string::npos) vars.push_back(v);
  }
  for (const std::string& v : CompilerVars) {
    if (v.find("_str") != std::string::npos) vars.push_back(v);
  }
  struct Entry {
    std::string name;  // as in the labels
    int dataSize = 0;
    std::string nameBytes;
    std::string shown;  // as BASIC writes it
    int nameLength = 1;
  };
  std::vector<Entry> entries;
  int total = 0;
  for (const std::string& v : vars) {
    Entry e;
    e.name = v.substr(1);
    const uint8_t letter = static_cast<uint8_t>(e.name[0]);
    // The name byte of a loop variable i is 105 + 128 = 233. Its 18 data bytes are three numbers
    // of five bytes, two for the line and one for the statement.
    if (v[0] == 'F') {
      // The ROM's FOR variable: letter + 80h, value, limit, step, line, statement.
      e.dataSize = 18;
      e.nameBytes = std::to_string(letter + 0x80);
      e.shown = e.name;
    } else if (e.name.ends_with("_str")) {
      // The two bytes are the string's length, so the variable starts out empty. For a$ the name
      // byte is 97 - 32 = 65.
      e.dataSize = 2;
      e.nameBytes = std::to_string(letter - 32);
      e.shown = e.name.substr(0, 1) + "$";
    } else {
      e.dataSize = 5;
      e.shown = e.name;
      e.nameLength = static_cast<int>(e.name.size());
      if (e.name.size() == 1) {
        e.nameBytes = std::to_string(letter);
      } else {
        // A longer name: its first letter + 64, then the rest with the last
        // character's bit 7 set.
        e.nameBytes = std::to_string(letter + 64);
        if (e.name.size() > 2) e.nameBytes += ",\"" + e.name.substr(1, e.name.size() - 2) + "\"";
        e.nameBytes += ",\"" + e.name.substr(e.name.size() - 1) + "\"+$80";
      }
    }
    // This counts the bytes taken in the variables area, name included. A loop variable i, a
    // number score and a string a$ need 19 + 10 + 3 = 32.
    total += e.nameLength + e.dataSize;
    entries.push_back(std::move(e));
  }
  auto& out = CompilerOutput;
  // Clears from VARS up to the byte before E_LINE. DEC HL makes HL point at the end marker of the
  // variables area, which RECLAIM-1 leaves in place.
  for (const char* line : {"AllocateVars:", "   LD   BC,($5CB2)", "   LD   DE,($5C4B)", "   LD   HL,($5C59)",
                           "   DEC  HL", "   CALL $19E5 ; Clear any current variables", ""}) {
    out.emplace_back(line);
  }
  // entries cannot be empty here because of the early return. IX advances by two for a variable,
  // so the table must list the variables in the same order as VarNames.
  out.push_back("   LD   IX,Var_" + entries[0].name + " ; set IX up to point at the jump table");
  out.push_back("   LD   BC," + std::to_string(total) + "    ; Allocate space for Variables");
  for (const char* line :
       {"   LD   HL,($5C59)", "   DEC  HL", "   CALL $1655 ; [ROM] MAKE-ROOM at the end of the variables",
        "   INC  HL", "   EX   DE,HL ; DE = where the variables go", "   LD   HL,VarNames",
        "   LD   A,NumVars", "VarLoop:", "   LD   C,(HL)", "   INC  HL", "   LD   B,(HL)", "   INC  HL",
        "   PUSH BC ; the data size", "   LD   C,(HL)", "   INC  HL", "   LD   B,(HL)", "   INC  HL",
        "   LDIR ; the name", "   LD   (IX+0),E ; the address of the value in the jump table",
        "   LD   (IX+1),D", "   INC  IX", "   INC  IX", "   POP  BC", "   LDIR ; the initial value",
        "   DEC  A", "   JR   NZ,VarLoop", "   RET", "", "VarNames:"}) {
    out.emplace_back(line);
  }
  for (const Entry& e : entries) {
    // The loop reads the data size and the name length as words with the low byte first, so a zero
    // follows either of them. The name and the initial value must come next, because the two LDIR
    // instructions copy them from there.
    out.push_back("   DEFB " + std::to_string(e.dataSize) + ",0," + std::to_string(e.nameLength) + ",0");
    out.push_back("   DEFB " + e.nameBytes + "     ; " + e.shown);
    std::string filler = "   DEFB ";
    for (int i = 0; i < e.dataSize; ++i) filler += i ? ",0" : "0";
    out.push_back(filler + " ; Initial filler bytes");
  }
  out.emplace_back("");
  out.emplace_back("; Here follows the Variables jump table");
  for (const Entry& e : entries) {
    // These entries are zero until AllocateVars has stored the addresses, which is why its call
    // precedes the program's first statement.
    out.push_back("Var_" + e.name + ":");
    out.emplace_back("   DEFB 0,0");
  }
  out.emplace_back("EndOfVars:");
  out.emplace_back("   DEFB 255,255");
  out.emplace_back("");
}

// Writes the constants under the labels String0, String1 and so on, the same indices that
// RPNToCode puts into its LD HL instructions.
void TBasicCompiler::EmitStringConstants() {
  if (CompilerStrings.empty()) return;
  CompilerOutput.emplace_back("         ; String Constants Follow");
  CompilerOutput.emplace_back("");
  for (size_t i = 0; i < CompilerStrings.size(); ++i) {
    CompilerOutput.push_back("String" + std::to_string(i) + ":");
    for (const std::string& operands : DefbOperands(CompilerStrings[i])) {
      CompilerOutput.push_back("   DEFB " + operands);
    }
  }
}

// Moves the first semicolon outside quotation marks to the comment column. One at index 12 gets 27
// spaces in front of it; one at or past index 39 stays where it is, so long instructions are not
// changed.
void TBasicCompiler::AlignComments() {
  for (std::string& line : CompilerOutput) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (line[i] != ';' || quoted) continue;
      if (i < kCommentColumn) line.insert(i, kCommentColumn - i, ' ');
      break;
    }
  }
}

// ---- Helpers ---------------------------------------------------------------------------------

std::string NegateSpectrumBytes(std::string_view bytes) {
  // Returns the same number with the opposite sign, in the ROM's five-byte format. Input of
  // another length comes back unchanged.
  std::string r(bytes);
  if (r.size() != 5) return r;
  auto u = [&](size_t i) { return static_cast<uint8_t>(r[i]); };
  if ((u(0) | u(1) | u(2) | u(3)) == 0) return r;  // zero stays zero
  if (u(0) != 0) {
    // In the floating-point form the sign is bit 7 of the first mantissa byte: 2.5 is 82 20 00 00
    // 00 in hexadecimal and becomes 82 A0 00 00 00.
    r[1] = static_cast<char>(u(1) ^ 0x80);
    return r;
  }
  // A small integer: the ROM's INT-FETCH gives its magnitude, INT-STORE
  // writes it back under the other sign (8-bit steps with their carries).
  bool carry = false;
  auto sub = [&](uint8_t a, uint8_t b) {
    const int v = a - b;
    carry = v < 0;
    return static_cast<uint8_t>(v);
  };
  auto adc = [&](uint8_t a, uint8_t b) {
    const int v = a + b + (carry ? 1 : 0);
    carry = v > 0xFF;
    return static_cast<uint8_t>(v);
  };
  // The helper u reads r itself, so sign, low and high have to be worked out before bytes 1 to 3
  // are overwritten.
  uint8_t sign = u(1);
  const uint8_t low = sub(static_cast<uint8_t>(u(2) ^ sign), sign);
  const uint8_t high = static_cast<uint8_t>(adc(u(3), sign) ^ sign);
  sign = static_cast<uint8_t>(~sign);
  r[1] = static_cast<char>(sign);
  // The low byte must come before the high byte, which uses its carry. For 5, FA - FF gives FB
  // with a borrow, and the high byte becomes FF: 00 FF FB FF 00. For 256 there is no borrow, and
  // the result is 00 FF 00 FF 00.
  r[2] = static_cast<char>(sub(static_cast<uint8_t>(low ^ sign), sign));
  r[3] = static_cast<char>(adc(high, sign) ^ sign);
  r[4] = 0;
  return r;
}

// Turns a string into operands for one or more DEFB lines, beginning with its length as two bytes,
// low byte first. Printable characters are gathered in quoted runs and the others are written as
// decimal codes: a, a quotation mark and b give 3,0,"a",34,"b".
std::vector<std::string> DefbOperands(std::string_view text) {
  constexpr size_t kLineWidth = 96;  // well inside the assembler's statement limit
  std::vector<std::string> lines{std::to_string(text.size() & 0xFF) + "," + std::to_string(text.size() >> 8)};
  bool open = false;
  auto item = [&](std::string piece, bool quoted) {
    std::string& line = lines.back();
    // The 2 leaves room for the comma and quotation mark that may have to precede the piece. An
    // open run is closed before the line is ended, so the quotation marks balance on both lines.
    if (line.size() + piece.size() + 2 > kLineWidth) {
      if (open) line += '"';
      lines.emplace_back();
      open = false;
    }
    // The last line is fetched again because adding one may have moved the vector and left the
    // earlier reference invalid.
    std::string& current = lines.back();
    if (quoted) {
      if (!open) current += current.empty() ? "\"" : ",\"";
      open = true;
    } else {
      if (open) current += '"';
      open = false;
      if (!current.empty()) current += ',';
    }
    current += piece;
  };
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    const bool plain = c >= 32 && c <= 126 && c != ';' && c != '"' && c != '\\';
    item(plain ? std::string(1, ch) : std::to_string(c), plain);
  }
  if (open) lines.back() += '"';
  return lines;
}

// Compiles a program held as bytes. An empty area gives a message and no lines. Otherwise Ok is
// set even if some statements were not translated, so a caller has to look at Uncompiled as well.
CompiledBasic CompileProgramArea(std::string_view programArea) {
  CompiledBasic result;
  if (programArea.empty()) {
    result.Message = std::string(kNoProgramMessage);
    return result;
  }
  TBasicCompiler compiler;
  compiler.Compile(programArea);
  result.Ok = true;
  result.Lines = std::move(compiler.CompilerOutput);
  result.Uncompiled = std::move(compiler.Uncompiled);
  return result;
}

namespace {

// Gives a place such as 10:2 followed by the keyword, if the statement has one.
std::string PlaceText(const UncompiledStatement& s) {
  std::string text = std::to_string(s.Line) + ":" + std::to_string(s.Statement);
  if (!s.Keyword.empty()) text += " " + s.Keyword;
  return text;
}

}  // namespace

// Builds the text of a message box, with carriage returns as line ends. Of 15 statements the first
// 12 are listed, followed by a line saying that 3 more exist.
std::string UncompiledMessage(const std::vector<UncompiledStatement>& statements) {
  constexpr size_t kListed = 12;  // a box that still fits the screen
  std::string text = "The compiled program runs without these statements,\rwhich the compiler does not translate:\r";
  for (size_t i = 0; i < statements.size() && i < kListed; ++i) text += "\r" + PlaceText(statements[i]);
  if (statements.size() > kListed)
    text += "\r... and " + std::to_string(statements.size() - kListed) + " more (the log lists them all)";
  return text + "\r\rThey are marked [Uncompiled] in " + std::string(kCompiledBasicName) + ".";
}

// Unlike the message box, the log gets a line for all the statements, however many there are.
std::vector<std::string> UncompiledLogLines(const std::vector<UncompiledStatement>& statements) {
  std::vector<std::string> lines;
  for (const UncompiledStatement& s : statements) lines.push_back("Not compiled: " + PlaceText(s));
  return lines;
}

CompiledBasic CompileProgram(const Machine& m) {
  const uint16_t prog = m.GetWord(sysvar::PROG);
  const uint32_t end = basic::ProgramEnd(m);  // the lines as listed, which may run past VARS
  // A machine without program lines takes the same path as an empty area and so returns the same
  // message.
  if (end <= prog) return CompileProgramArea({});
  return CompileProgramArea(basic::MemoryToString(m, prog, end - prog));
}

}  // namespace talvoc
