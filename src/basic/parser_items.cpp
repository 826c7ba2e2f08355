// Text preparation for the syntax checker: line classification, keyword
// normalisation, statement splitting, the item scanner and item names.
#include <array>
#include <utility>

#include "basic/parser_internal.h"

namespace talvoc::basic {

using namespace parser_detail;

namespace {

// Display names of the item codes 0..31 and of the characters 32..47.
constexpr std::array<std::string_view, 48> kItemNames = {
    "Unknown Type",
    "Literal Number",
    "Literal String",
    "Numeric Variable",
    "Single Letter Numeric Variable",
    "String Variable",
    "Single Letter String Variable",
    "End Of Line",
    "Symbol",
    "Item Of Text",
    "Less Than Operator",
    "More Than Operator",
    "Less Than Or Equal to Operator",
    "More Than or Equal to Operator",
    "Does Not Equal Operator",
    "Binary Number",
    "Numeric Expresion",
    "String Expression",
    "Fractional Number",
    "Print Item",
    "Colour Item",
    "Print Separator",
    "Statement",
    "Unterminated String",
    "Comment",
    "Subscripted/Sliced Numeric Variable",
    "Subscripted/Sliced String Variable",
    "",
    "Any Variable",
    "Any Expression",
    "Sliced String Variable",
    "Any Non-Subscripted/Sliced Variable ",
    "Space",
    "!",
    "\"",
    "#",
    "$",
    "%",
    "&",
    "'",
    "OpenBracket",
    "CloseBracket",
    "*",
    "+",
    "Comma",
    "-",
    ".",
    "/",
};

// True when the text at i starts with word, ignoring case.
bool StartsWithNoCase(std::string_view text, size_t i, std::string_view word) {
  // An i past the end makes the unsigned subtraction wrap to a huge value, so the second test is
  // what refuses it. Only the text is folded to upper case, so word must already be upper case.
  if (text.size() - i < word.size() || i > text.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Upper(text[i + k]) != word[k]) return false;
  return true;
}

// An "E" of a number's exponent: followed by a digit, or a sign and a digit.
bool IsExponentAt(std::string_view s, size_t j) {
  // An E without digits after it is left for the name scanner: "5E" gives the literal 5 and then
  // the variable E, while "5E3" and "5E+3" are one literal.
  if (j >= s.size() || (s[j] != 'E' && s[j] != 'e')) return false;
  if (j + 1 < s.size() && IsDigit(s[j + 1])) return true;
  return j + 2 < s.size() && (s[j + 1] == '+' || s[j + 1] == '-') && IsDigit(s[j + 2]);
}

}  // namespace

bool IsSymbolChar(unsigned char c) {
  // The symbol table holds the pound sign as code 96, so the host's code 163 needs its own test.
  if (c == 163) return true;  // the pound sign in the host's character set
  return c != 0 && kSymbolChars.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string SyntaxItemName(int code) {
  if (code >= 1000) return std::string(KeywordName(code));
  // Codes 32 to 46 have table entries too, so "(" reads "OpenBracket"; from 47 up a character
  // stands for itself. Negative codes and 256 to 999 give an empty name.
  if (code >= 0 && code < 47) return std::string(kItemNames[static_cast<size_t>(code)]);
  if (code >= 47 && code <= 255) return std::string(1, static_cast<char>(code));
  return {};
}

// Judges by the first word or number and, where that leaves it open, by what follows. No syntax is
// checked here, so a class only says which kind of check suits the text.
LineClass ClassifyLine(std::string_view text) {
  const size_t n = text.size();
  if (n == 0) return LineClass::Indeterminate;
  const unsigned char first = static_cast<unsigned char>(text[0]);

  if (IsLetter(first)) {
    size_t i = 0;
    while (i < n && IsLetter(text[i])) ++i;
    std::string word = UpperCase(text.substr(0, i));
    // GO counts as half a keyword only when a blank follows; DEF does so even at the end of the
    // text.
    const bool openGoDef = (word == "GO" && i < n && text[i] == ' ') || word == "DEF";
    if (openGoDef) {
      // "GO TO", "GO SUB", "DEF FN": skip the next character, take the letters after it.
      size_t j = i + 1;
      size_t k = j;
      while (k < n && IsLetter(text[k])) ++k;
      word += ' ';
      // With "DEF" alone, j is already one past the end, where substr would throw. The later reads
      // through i and j are guarded by n for the same reason.
      if (j < n) word += UpperCase(text.substr(j, k - j));
      i = k;
    } else if (word == "GOSUB") {
      word = "GO SUB";
    } else if (word == "GOTO") {
      word = "GO TO";
    } else if (word == "DEFFN") {
      word = "DEF FN";
    }
    // The "$" joins the word for the lookup, so that names like CHR$ are found, but i stays on it:
    // the operator test below then sees it and accepts "a$" as an expression.
    if (i < n && text[i] == '$') word += '$';
    const int code = KeywordCode(word);
    // Keywords stored before ABS open statements, while ABS and those after it are functions and
    // operators that belong to expressions: PRINT gives Statements, SIN gives Expression.
    if (code != 0) return code + 1000 < kFirstFunctionCode ? LineClass::Statements : LineClass::Expression;
    // A lone GO, or GO or DEF with a second word that completes no keyword, may still be half
    // typed, so it is not taken for a variable.
    if (openGoDef || word == "GO") return LineClass::Indeterminate;
    size_t j = i;
    while (j < n && text[j] == ' ') ++j;
    if (j < n && (text[j] == '$' || std::string_view("*+-/=^").find(text[j]) != std::string_view::npos))
      return LineClass::Expression;
    // Letters, digits and blanks up to an opening bracket can still be a variable name, as in "my
    // var(3)". Any other character before the bracket leaves the line undecided.
    for (size_t k = 0; k < n && text[k] != '('; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      if (!IsLetter(c) && !IsDigit(c) && c != ' ') return LineClass::Indeterminate;
    }
    return LineClass::Expression;
  }
  // Must come before the symbol test, because the colon is also in the symbol table and would be
  // classed as an expression.
  if (first == ':') return LineClass::Statements;
  if (IsSymbolChar(first)) return LineClass::Expression;
  if (IsDigit(first)) {
    size_t i = 0;
    bool hasE = false;
    while (i < n && (IsDigit(text[i]) || (!hasE && (text[i] == 'E' || text[i] == 'e')))) {
      if (!IsDigit(text[i])) hasE = true;
      ++i;
    }
    // A line number has no exponent, so "1E5" can only be a value.
    if (hasE) return LineClass::Expression;
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) return LineClass::LineNumberOnly;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A symbol after the digits makes them an operand, as in "10+5"; a colon instead makes them a
    // line number with statements behind it.
    if (c != ':' && IsSymbolChar(c)) return LineClass::Expression;
    if (c == ':' || IsLetter(c)) {
      if (StartsWithNoCase(text, i, "OR") || StartsWithNoCase(text, i, "AND")) return LineClass::Expression;
      return LineClass::Numbered;
    }
    return LineClass::Indeterminate;
  }
  return LineClass::Indeterminate;
}

std::string NormaliseStatementText(std::string_view text) {
  std::string s(text);
  // The added blank ends the last word inside the buffer, which keeps the later read of s[i] in
  // range. The final trim removes it again.
  s += ' ';
  const size_t n = s.size();
  std::string out;
  out.reserve(n + 16);
  bool inQuote = false;
  // Until a keyword is found, a digit ends a word, so "PRINT1" splits into PRINT and 1. Afterwards
  // digits belong to words, so a name such as "a1" is looked up whole.
  bool keywordSeen = false;
  size_t i = 0;
  auto wordChar = [&](size_t k) {
    const unsigned char c = static_cast<unsigned char>(s[k]);
    return IsLetter(c) || c == '$' || (keywordSeen && IsDigit(c));
  };
  while (i < n) {
    const char c = s[i];
    // A doubled quote inside a string toggles twice and so leaves the state as it was.
    if (c == '"') {
      inQuote = !inQuote;
      out += c;
      ++i;
      continue;
    }
    if (inQuote || !(IsLetter(static_cast<unsigned char>(c)) || c == '$')) {
      out += c;
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < n && wordChar(i)) ++i;
    std::string word = UpperCase(std::string_view(s).substr(start, i - start));
    if (word == "GO" || word == "DEF") {
      // Kept open: joined with the next word when one follows the blanks.
      size_t j = i;
      while (j < n && s[j] == ' ') ++j;
      // Both words are consumed together and any run of blanks between them becomes one, so "go
      // to" is looked up as "GO TO".
      if (j > i && j < n && IsLetter(static_cast<unsigned char>(s[j]))) {
        size_t k = j;
        while (k < n && wordChar(k)) ++k;
        word += ' ';
        word += UpperCase(std::string_view(s).substr(j, k - j));
        i = k;
      }
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kJoined = {
        {{"GOSUB", "GO SUB"}, {"GOTO", "GO TO"}, {"DEFFN", "DEF FN"}}};
    for (auto [joined, spaced] : kJoined) {
      // The joined spelling must end the word or be followed by a digit: "GOTO10" becomes "GO
      // TO10", while "GOTOX" is not split here.
      if (word.starts_with(joined) &&
          (word.size() == joined.size() || IsDigit(static_cast<unsigned char>(word[joined.size()])))) {
        word = std::string(spaced) + word.substr(joined.size());
        break;
      }
    }
    const int index = MatchKeywordPrefix(word);
    if (index == 0) {
      // Copies from the source rather than from word, so a name keeps its case, and a GO or DEF
      // that formed no keyword keeps its original blanks.
      out.append(s, start, i - start);
      continue;
    }
    // Blanks are added only where none stands yet, so text already normalised does not grow:
    // "10PRINT1" becomes "10 PRINT 1".
    if (!out.empty() && index < 56 && out.back() != ' ') out += ' ';
    out += word;
    if (s[i] != ' ') out += ' ';
    if (FindKeyword(word) != 0) keywordSeen = true;
    if (word == "REM") {
      // The rest of the line is the comment.
      out.append(s, i, n - i);
      break;
    }
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

// Each piece keeps its leading blanks and loses its colon, so a position p inside a piece is
// column Column + p - 1 of the text. "10 PRINT 1: CLS" gives pieces at columns 1 and 12. Empty
// pieces are kept, and an empty text still yields one.
std::vector<StatementText> SplitStatements(std::string_view text) {
  std::vector<StatementText> result;
  const size_t n = text.size();
  bool inQuote = false;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      inQuote = !inQuote;
    } else if (!inQuote && c == ':') {
      result.push_back({static_cast<int>(start + 1), std::string(text.substr(start, i - start))});
      start = i + 1;
    } else if (!inQuote && IsLetter(c) &&
               (i == 0 || !(IsLetter(static_cast<unsigned char>(text[i - 1])) ||
                            IsDigit(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '$'))) {
      size_t k = i;
      while (k < n && IsLetter(static_cast<unsigned char>(text[k]))) ++k;
      // Leaving the loop keeps start where it is, so the REM and its whole comment, colons
      // included, go into the last piece.
      if (k - i == 3 && UpperCase(text.substr(i, 3)) == "REM") break;  // a comment runs to the end
      // Skips the rest of the word, so REM is only recognised as a whole word; the loop's own
      // increment makes up for the -1.
      i = k - 1;
    }
  }
  // The appended colon ends the last statement, an unterminated string included.
  result.push_back({static_cast<int>(start + 1), std::string(text.substr(start))});
  return result;
}

void BuildItemStack(std::string_view text, TParseStack& stack) {
  std::string s(text);
  // The added blank lets the scanner look one character ahead without a bounds test at the end of
  // the text.
  s += ' ';
  const size_t n = s.size();
  stack.Clear();
  // The dummy gives the first real item a predecessor. The branches below pop only particular item
  // types, so it stays at index 0.
  stack.Push(SIUnknown, 0);
  auto top = [&]() -> TParseItem { return stack.Peek(stack.Count() - 1); };
  bool exponent = false;  // the last number literal has an exponent
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int col = static_cast<int>(i + 1);
    if (c == ' ') {
      ++i;
      continue;
    }
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      if (close == std::string::npos) {
        // One item swallows the rest of the text; the end of line is still pushed after the loop.
        stack.Push(SIUnterminatedStr, col);
        break;
      }
      // A string right after a string literal continues it (a doubled quote).
      const TParseItem prev = top();
      // The quotes must touch: "a""b" becomes one item, while "a" "b" with a blank between stays
      // two.
      if (prev.ItemType == SIStrLiteral && s[i - 1] == '"') stack.Pop();
      stack.Push(SIStrLiteral, col);
      i = close + 1;
      continue;
    }
    if (IsDigit(c)) {
      size_t j = i;
      while (j < n && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
      // Saves the flag of the previous number before this one overwrites it; the decimal point
      // case below needs to know whether the number before the point had an exponent.
      const bool earlierExponent = exponent;
      exponent = IsExponentAt(s, j);
      if (exponent) {
        ++j;
        if (s[j] == '+' || s[j] == '-') ++j;
        while (j < n && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
      }
      const std::string_view digits = std::string_view(s).substr(i, j - i);
      const TParseItem prev = top();
      // "BIN 101" gives a binary number. Any other digit, or the E of an exponent, falls through
      // to an ordinary literal.
      if (prev.ItemType == KwBin && digits.find_first_not_of("01") == std::string_view::npos) {
        stack.Push(SIBinNumber, col);
      } else if (prev.ItemType == '.') {
        stack.Pop();
        const TParseItem before = top();
        // In "1.5" the point and the 1 are both popped and one fraction takes the column of the 1.
        // In "1E5.2" the first number is already complete, so ".2" becomes a fraction of its own,
        // as does ".5" with no number before it.
        if (before.ItemType == SINumLiteral && !earlierExponent) {
          stack.Pop();
          stack.Push(SIFloat, before.Position);
        } else {
          stack.Push(SIFloat, prev.Position);
        }
      } else {
        stack.Push(SINumLiteral, col);
      }
      i = j;
      continue;
    }
    if (IsLetter(c)) {
      size_t j = i;
      bool pushedKeyword = false;
      while (j < n && IsLetter(static_cast<unsigned char>(s[j]))) ++j;
      std::string word = UpperCase(std::string_view(s).substr(i, j - i));
      if (j < n && s[j] == ' ' && (word == "GO" || word == "DEF")) {
        size_t k = j;
        while (k < n && s[k] == ' ') ++k;
        if (k >= n) {
          // An unfinished GO or DEF at the end of the text.
          stack.Push(SITextItem, col);
          i = n;
          continue;
        }
        if (IsLetter(static_cast<unsigned char>(s[k]))) {
          size_t m = k;
          while (m < n && IsLetter(static_cast<unsigned char>(s[m]))) ++m;
          word += ' ';
          word += UpperCase(std::string_view(s).substr(k, m - k));
          j = m;
        }
      }
      if (j < n && IsDigit(static_cast<unsigned char>(s[j]))) {
        // Only a keyword may end where a digit starts; otherwise digits and letters are read on,
        // so "a1b" is a single name.
        if (KeywordCode(word) != 0) {
          pushedKeyword = true;  // 'PRINT1': the keyword, then the number
        } else {
          while (j < n && (IsLetter(static_cast<unsigned char>(s[j])) || IsDigit(static_cast<unsigned char>(s[j])))) ++j;
          word = UpperCase(std::string_view(s).substr(i, j - i));
        }
      }
      if (!pushedKeyword && j < n && s[j] == '$') {
        ++j;
        word += '$';
      }
      const int code = KeywordCode(word);
      if (code != 0) {
        stack.Push(code + 1000, col);
        i = j;
        // The comment item is pushed even when nothing follows REM, at the column right after the
        // word.
        if (code + 1000 == KwRem) {
          // Comment mode: one item for the rest of the line.
          stack.Push(SIComment, static_cast<int>(j + 1));
          break;
        }
        continue;
      }
      const bool isString = word.back() == '$';
      const size_t nameLength = word.size() - (isString ? 1 : 0);
      const TParseItem prev = top();
      // Keywords were handled above, so "x AND y" is never merged. The merged name keeps the first
      // word's column and is no longer a single-letter variable, even for "a b". A string variable
      // ends its name at the "$", so nothing is joined to it.
      if (prev.ItemType == SINumVar || prev.ItemType == SINumVarSL) {
        // Blanks inside a name: "my var" is one variable.
        stack.Pop();
        stack.Push(isString ? SIStrVar : SINumVar, prev.Position);
      } else if (isString) {
        stack.Push(nameLength == 1 ? SIStrVarSL : SIStrVar, col);
      } else {
        stack.Push(nameLength == 1 ? SINumVarSL : SINumVar, col);
      }
      i = j;
      continue;
    }
    // Symbols, and any other character.
    const TParseItem prev = top();
    // Two-character operators must be typed without a gap: "<=" becomes one item, "< =" stays two.
    const bool adjacent = prev.Position == col - 1;
    if (c == '=' && adjacent && prev.ItemType == SILessThan) {
      stack.Pop();
      stack.Push(SILessThanEq, prev.Position);
    } else if (c == '=' && adjacent && prev.ItemType == SIMoreThan) {
      stack.Pop();
      stack.Push(SIMoreThanEq, prev.Position);
    } else if (c == '>' && adjacent && prev.ItemType == SILessThan) {
      stack.Pop();
      stack.Push(SINotEqual, prev.Position);
    } else if (c == '<') {
      // Pushed as an item code, not as the character, because the operator set holds the codes for
      // "<" and ">" and not their characters.
      stack.Push(SILessThan, col);
    } else if (c == '>') {
      stack.Push(SIMoreThan, col);
    } else if (c == '.' && prev.ItemType == SINumLiteral && !exponent) {
      // '5.': a number may end in its decimal point.
      size_t k = i + 1;
      while (k < n && s[k] == ' ') ++k;
      // With a digit ahead, the point is pushed and waits for the number branch to merge it;
      // otherwise "5." is complete and becomes a fraction at the number's column.
      if (k < n && IsDigit(static_cast<unsigned char>(s[k]))) {
        stack.Push(c, col);
      } else {
        stack.Pop();
        stack.Push(SIFloat, prev.Position);
      }
    } else {
      stack.Push(c, col);
    }
    ++i;
  }
  // Because of the added blank, n is the column just past the original text. Each way out of the
  // loop leads here, so the stack always ends with this item.
  stack.Push(SIEol, static_cast<int>(n));
}

}  // namespace talvoc::basic
