// Sinclair BASIC keyword tables.
//
// Two views of the same keywords:
//  - the token view: codes 163..255 as the Spectrum stores them in a program,
//    with the spellings the tokeniser accepts and the text the listing shows;
//  - the syntax checker's view: 90 keyword names with codes 1001..1090, and
//    lookup tables over them sorted by name.
// All tables are constant and built at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace talvoc::basic {

// ---- Token view -----------------------------------------------------------

inline constexpr int kFirstToken = 163;  // SPECTRUM (128K BASIC)
inline constexpr int kLastToken = 255;   // COPY
inline constexpr int kTokenCount = kLastToken - kFirstToken + 1;  // 93
inline constexpr int kAlternateCount = 8;

// Token codes that other code names directly.
enum Token : uint8_t {
  TokSpectrum = 163,
  TokPlay = 164,
  TokRnd = 165,
  TokInkey = 166,
  TokPi = 167,
  TokFn = 168,
  TokScreen = 170,
  TokValStr = 174,
  TokCode = 175,
  TokVal = 176,
  TokStr = 193,
  TokChr = 194,
  TokNot = 195,
  TokBin = 196,
  TokOr = 197,
  TokAnd = 198,
  TokLessEq = 199,
  TokGreaterEq = 200,
  TokNotEqual = 201,
  TokLine = 202,
  TokThen = 203,
  TokTo = 204,
  TokStep = 205,
  TokDefFn = 206,
  TokCat = 207,
  TokErase = 210,
  TokOpen = 211,
  TokClose = 212,
  TokMerge = 213,
  TokVerify = 214,
  TokRem = 234,
  TokGoTo = 236,
  TokGoSub = 237,
  TokLoad = 239,
  TokPause = 242,
  TokPrint = 245,
  TokSave = 248,
};

// Keyword text of each token (entry code - 163), followed by the alternate
// spellings the tokeniser also accepts: GOTO, GOSUB, DEFFN, INKEY, VAL,
// SCREEN, STR, CHR (the last five only when "$" follows; VAL is never
// reached because the keyword VAL matches first).
extern const std::array<std::string_view, kTokenCount + kAlternateCount> TokenKeywords;

// The token each alternate spelling stands for (index = entry - 93).
extern const std::array<uint8_t, kAlternateCount> AlternateTokens;

// Keyword text of a token code 163..255; empty for any other code.
std::string_view TokenKeyword(int code);

// Listing text of a token code 163..255 with the ROM's spacing (normally the
// keyword and one blank); empty for any other code.
std::string_view TokenListingText(int code);

// The token whose keyword text equals text exactly (upper case, inner blanks
// as in the table); 0 when there is none. Alternates are not searched.
int TokenForKeyword(std::string_view text);

// ---- Syntax checker view --------------------------------------------------

inline constexpr int kParserKeywordCount = 90;
inline constexpr int kFirstParserCode = 1001;
inline constexpr int kFirstNonStatementCode = 1053;  // TO: cannot start a statement
inline constexpr int kFirstFunctionCode = 1059;      // ABS: first function/operator

// The 90 entries "NAME-CODE" in stored order; the code is 1000 + position
// (1-based), so "BEEP-1001" is first and "VAL$-1090" last.
extern const std::array<std::string_view, kParserKeywordCount> ParserKeywords;

// The same entries sorted by name (case-insensitive, hyphen ignored, blank
// and "$" before digits, digits before letters). Indexes are 1-based, as
// FindKeyword and MatchKeywordPrefix return them; entry 0 is empty / 0.
extern const std::array<std::string_view, kParserKeywordCount + 1> SortedParserKeywords;
extern const std::array<std::string_view, kParserKeywordCount + 1> KeywordNames;
extern const std::array<int, kParserKeywordCount + 1> KeywordCodes;  // 1001..1090

// For each letter A..Z (index 0..25) the sorted index of the first keyword
// starting with it; 90 for a letter no keyword starts with.
extern const std::array<int, 26> KeywordLetterIndex;

// Lookups take the word in upper case (callers convert it); a word whose
// first character is not A..Z finds nothing. The search starts at the
// letter index of the first character and runs to the end of the list.
//
// KeywordCode: code - 1000 of the keyword named exactly word, else 0.
int KeywordCode(std::string_view word);
// FindKeyword: sorted index (1..90) of the keyword named exactly word, else 0.
int FindKeyword(std::string_view word);
// MatchKeywordPrefix: sorted index of the first keyword whose name is a
// prefix of word, else 0.
int MatchKeywordPrefix(std::string_view word);

// Name of the keyword with the given code 1001..1090 (any order); empty when
// the code is not a keyword code.
std::string_view ParserKeywordName(int code);

}  // namespace talvoc::basic
