/*
 * Translates BASIC lines between typed text and one-byte keyword tokens. TokeniseLine makes one
 * pass: control codes and escapes are copied as they are, words are collected in upper case and
 * looked up, and what is left goes through the rules for operators, blanks and hidden numbers.
 * DeTokeniseLine goes the other way and adds blanks between keywords where they are needed. Both
 * follow quotes with a flag and use kept as a limit below which trailing blanks are not trimmed.
 */
#include "basic/tokeniser.h"

#include <algorithm>
#include <array>
#include <vector>

#include "basic/char_codes.h"
#include "basic/keywords.h"
#include "basic/spectrum_text.h"

namespace talvoc::basic {

namespace {

char Upper(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// The joined spellings the syntax checker knows by their spaced names.
std::string_view SpacedKeyword(std::string_view w) {
  if (w == "GOTO") return "GO TO";
  if (w == "GOSUB") return "GO SUB";
  if (w == "DEFFN") return "DEF FN";
  return w;
}

// The entries of TokenKeywords that begin with each letter, in table order,
// so that a word is compared only with the keywords it could be.
const std::vector<uint16_t>& KeywordsStartingWith(char letter) {
  // Filled on the first call and only read afterwards. The entries are indexes into TokenKeywords,
  // because the caller works out the token from the position.
  static const auto byLetter = [] {
    std::array<std::vector<uint16_t>, 26> b;
    for (size_t k = 0; k < TokenKeywords.size(); ++k) {
      const std::string_view t = TokenKeywords[k];
      if (!t.empty() && t[0] >= 'A' && t[0] <= 'Z') b[t[0] - 'A'].push_back(static_cast<uint16_t>(k));
    }
    return b;
  }();
  // Static, so that the returned reference stays valid after the call.
  static const std::vector<uint16_t> none;
  return letter >= 'A' && letter <= 'Z' ? byLetter[letter - 'A'] : none;
}

}  // namespace

std::string TokeniseLine(std::string_view text, bool inStrings, bool editMode,
                         bool defFnPlaceholders, bool escapes) {
  std::string r;
  r.reserve(text.size());
  const size_t n = text.size();
  auto at = [&](size_t k) -> uint8_t { return k < n ? static_cast<uint8_t>(text[k]) : 0; };
  size_t i = 0;
  bool inQuote = false, tokenSeen = false, defFnSeen = false;
  size_t kept = 0;  // trailing blanks are dropped after this (a parameter may be one)
  std::string w;

  while (i < n) {
    uint8_t c = at(i);
    if (const size_t params = ControlParameterCount(c)) {
      // A colour or position control keeps its parameter bytes as they are
      // (AT 32,73 holds a blank and a letter that no word may take).
      const size_t taken = 1 + std::min(n - i - 1, params);
      r.append(text.substr(i, taken));
      // Also stops the pop_back before a keyword token from taking a parameter byte of 32 for a
      // blank.
      kept = r.size();
      i += taken;
      continue;
    }
    if (escapes && c == '\\') {
      // Copied unread, so that the letters of "\a" or "\{i2p7}" do not start a word.
      const size_t len = EscapeLength(text, i);
      r.append(text.substr(i, len));
      kept = r.size();
      i += len;
      continue;
    }
    size_t start = i;
    if ((!inQuote || inStrings) && IsLetter(c)) {
      // Step 1: collect a word in upper case.
      w.clear();
      // In edit mode digits end a word until a token has been seen; a colon starts this afresh for
      // the next statement.
      bool lettersOnly = editMode && !tokenSeen;
      bool digitArmed = true;
      bool restarted = false;
      while (i < n) {
        uint8_t d = at(i);
        if (IsLetter(d)) {
          w += Upper(d);
          ++i;
        } else if (!lettersOnly && IsDigit(d)) {
          // Only the first digit can split a word. In "GOTO20" w is "GOTO" when the 2 arrives, so
          // the token is written and i stays on the 2. In "A12" the lookup fails at the 1, and
          // both digits join the name.
          if (digitArmed) {
            // A keyword run into a digit ("GOTO20", "sin1").
            int idx = FindKeyword(SpacedKeyword(w));
            int code = idx ? TokenForKeyword(KeywordNames[idx]) : 0;
            if (code) {
              r += static_cast<char>(code);
              restarted = true;
              break;
            }
            digitArmed = false;
          }
          w += static_cast<char>(d);
          ++i;
        } else {
          break;
        }
      }
      if (restarted) continue;

      // Step 2: keywords of two words.
      uint8_t e = at(i);
      if ((e == ' ' || e == '#') && (w == "GO" || w == "DEF")) {
        ++i;
        w += ' ';
        while (IsLetter(at(i))) w += Upper(at(i++));
      } else if ((e == ' ' || e == '#') && (w == "OPEN" || w == "CLOSE")) {
        // "OPEN#", "OPEN #" and "OPEN" with several blanks before the # all end up as "OPEN #",
        // the one spelling that is looked up.
        if (e == '#') {
          ++i;
          w += " #";
        } else {
          while (at(i) == ' ') ++i;
          if (at(i) == '#') {
            ++i;
            w += " #";
          }
        }
      }

      // Step 3: look the word up.
      int code = 0;
      for (const size_t k : KeywordsStartingWith(w.empty() ? '\0' : w[0])) {
        if (code) break;
        if (TokenKeywords[k] != w) continue;
        // Entries below kTokenCount stand in token order, so the index gives the code. Those from
        // there on are other spellings, and AlternateTokens holds their tokens.
        if (k < static_cast<size_t>(kTokenCount)) {
          code = kFirstToken + static_cast<int>(k);
          // The word loop stops at a $, so VAL$ arrives here as VAL and the $ decides between the
          // two tokens.
          if (code == TokVal && at(i) == '$') {
            ++i;
            code = TokValStr;
          }
        } else {
          uint8_t alt = AlternateTokens[k - kTokenCount];
          bool needsDollar = alt == TokInkey || alt == TokScreen || alt == TokStr || alt == TokChr ||
                             alt == TokVal;
          // Without a $ behind it such a word leaves code at 0 and is treated as a name, not as a
          // keyword.
          if (!needsDollar) {
            code = alt;
          } else if (at(i) == '$') {
            ++i;
            code = alt == TokVal ? int(TokValStr) : int(alt);
          }
        }
      }
      if (!code) {
        // Copies from the source and not from w, so a name keeps its case and blanks: "go home"
        // stays as typed although w is "GO HOME".
        r.append(text.substr(start, i - start));
        continue;
      }
      if (code >= TokNot && r.size() > kept && r.back() == ' ') r.pop_back();
      if (code == TokDefFn) defFnSeen = true;
      // Nothing after REM is tokenised or trimmed; only one blank behind the keyword goes. The DEF
      // FN step must be done here too, because this return passes by the one at the end.
      if (code == TokRem) {
        r += static_cast<char>(code);
        if (at(i) == ' ') ++i;
        r.append(text.substr(i));
        if (defFnSeen && defFnPlaceholders) ConvertDefFnParams(r);
        return r;
      }
      r += static_cast<char>(code);
      tokenSeen = true;
      if (at(i) == ' ') ++i;
      continue;
    }

    // Step 4: any other character.
    if (!inQuote || inStrings) {
      // Tested before single characters are copied, so ">=" becomes one token and not two
      // characters.
      if (c == '>' && at(i + 1) == '=') {
        r += static_cast<char>(TokGreaterEq);
        i += 2;
        continue;
      }
      if (c == '<' && (at(i + 1) == '=' || at(i + 1) == '>')) {
        r += static_cast<char>(at(i + 1) == '=' ? TokLessEq : TokNotEqual);
        i += 2;
        continue;
      }
      if (c == ':') tokenSeen = false;
      if (c == ' ') {
        ++i;
        continue;
      }
      if (c == kNumberMarker) {
        // The five bytes after the marker are no text and must not be read as letters, quotes or
        // blanks.
        r.append(text.substr(i, 6));
        i = std::min(n, i + 6);
        continue;
      }
    }
    if (c == '"') inQuote = !inQuote;
    r += static_cast<char>(c);
    ++i;
  }

  // Works on the finished result, since ConvertDefFnParams looks for the DEF FN token and not for
  // typed words.
  if (defFnSeen && defFnPlaceholders) ConvertDefFnParams(r);
  while (r.size() > kept && r.back() == ' ') r.pop_back();
  return r;
}

std::string DeTokeniseLine(std::string_view text, bool inStrings) {
  // Leading blanks are dropped, and a line of nothing but blanks gives an empty string.
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  std::string r;
  r.reserve(text.size() * 2);
  bool inQuote = false, afterRem = false;
  size_t kept = 0;  // trailing blanks are dropped after this (a parameter may be one)
  std::string_view lastToken;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (const size_t params = ControlParameterCount(b)) {
      // The parameters of a colour or position control are bytes: AT 255,255
      // is no pair of COPY tokens.
      const size_t taken = 1 + std::min(n - i - 1, params);
      r.append(text.substr(i, taken));
      kept = r.size();
      // One less than taken, as the loop's own step counts the control code.
      i += taken - 1;
      lastToken = {};
      continue;
    }
    if (b == '"') inQuote = !inQuote;
    // Passes over the marker and its five bytes. Inside a string or after REM a 14 is copied like
    // any other character.
    if (!inQuote && !afterRem && b == kNumberMarker) {
      i += 5;
      continue;
    }
    if (b >= kFirstToken && !afterRem && (!inQuote || inStrings)) {
      std::string_view t = TokenListingText(b);
      // A blank goes before these keywords so that they do not run into the text before them. It
      // is left out at the start of the line and when the last token's text already ended with
      // one, which avoids double blanks between keywords.
      bool leadingBlank = IsLetter(static_cast<uint8_t>(t[0])) &&
                          (b >= TokOr || b == TokSpectrum || b == TokPlay) && !r.empty() &&
                          !lastToken.ends_with(' ');
      if (leadingBlank) r += ' ';
      r += t;
      lastToken = t;
      // Set after the REM text is written; from then on tokens and markers are copied as plain
      // bytes.
      if (b == TokRem) afterRem = true;
      continue;
    }
    r += static_cast<char>(b);
    // An ordinary character now stands last, so the blank at the end of an earlier token no longer
    // counts.
    lastToken = {};
  }
  while (r.size() > kept && r.back() == ' ') r.pop_back();
  return r;
}

}  // namespace talvoc::basic
