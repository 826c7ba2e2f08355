// Private pieces shared by the syntax checker's source files: keyword codes,
// item sets, colour markup and small helpers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "basic/keywords.h"
#include "basic/parser.h"

namespace talvoc::basic::parser_detail {

// Colour markup inside templates: the byte 16 and a colour number.
#define TV_N "\x10\x00"  // normal
#define TV_B "\x10\x01"  // blue: the item being typed
#define TV_R "\x10\x02"  // red: the item in error
#define TV_G "\x10\x04"  // green: the name of the expected item

inline constexpr char kColourByte = 16;

// Whether a hint template still marks a part in blue (colour 1).
inline bool HasBlueMarker(std::string_view t) {
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == kColourByte && t[i + 1] == 1) return true;
  return false;
}

// A template literal as a view; the length comes from the array, so the
// zero bytes of the markup are kept.
template <std::size_t N>
constexpr std::string_view T(const char (&s)[N]) {
  return std::string_view(s, N - 1);
}

// Keyword codes, in the stored order of ParserKeywords (1000 + position).
enum Keyword : int {
  KwBeep = 1001, KwBorder, KwCat, KwCircle, KwClear, KwClose, KwCls, KwContinue, KwCopy,
  KwData, KwDefFn, KwDim, KwDraw, KwErase, KwFor, KwFormat, KwGoSub, KwGoTo, KwIf, KwInput,
  KwLet, KwList, KwLlist, KwLoad, KwLprint, KwMerge, KwMove, KwNew, KwNext, KwOpen, KwOut,
  KwPause, KwPlay, KwPlot, KwPoke, KwPrint, KwRandomize, KwRead, KwRem, KwRestore, KwReturn,
  KwRun, KwSave, KwSpectrum, KwStop, KwVerify,
  KwBright, KwFlash, KwInk, KwInverse, KwOver, KwPaper,
  KwTo, KwStep, KwLine, KwThen,
  KwAt, KwTab,
  KwAbs, KwAcs, KwAnd, KwAsn, KwAtn, KwAttr, KwBin, KwChrS, KwCode, KwCos, KwExp, KwFn, KwIn,
  KwInkeyS, KwInt, KwLen, KwLn, KwNot, KwOr, KwPeek, KwPi, KwPoint, KwRnd, KwScreenS, KwSgn,
  KwSin, KwSqr, KwStrS, KwTan, KwUsr, KwVal, KwValS,
};
static_assert(KwValS == 1090);
static_assert(KwTo == kFirstNonStatementCode && KwAbs == kFirstFunctionCode);

inline bool IsKeywordItem(int type) { return type >= 1001 && type <= 1090; }

// Membership of an item type in one of the item sets below, which hold item
// codes and characters only: a keyword is never a member (its code - 1000
// would collide with a character: ABS with ";").
inline bool InSet(const ItemSet& set, int type) {
  return type >= 0 && type < 256 && set.test(static_cast<size_t>(type));
}

// A set of items; a keyword is entered as its code - 1000 (the expected-items
// sets of the verdict).
inline ItemSet MakeSet(std::initializer_list<int> values) {
  ItemSet s;
  for (int v : values) s.set(static_cast<size_t>(v >= 1000 ? v - 1000 : v));
  return s;
}

// The item sets.
inline const ItemSet kNumericItems = MakeSet({1, 3, 4, 15, 16, 18, 25});
inline const ItemSet kStringItems = MakeSet({2, 6, 17, 26, 30});
inline const ItemSet kVariableItems = MakeSet({3, 4, 6, 23, 24, 25, 26, 27, 28, 30});
inline const ItemSet kValueItems =
    MakeSet({1, 2, 3, 4, 6, 15, 16, 17, 18, 23, 24, 25, 26, 27, 28, 30});
inline const ItemSet kNumericVarItems = MakeSet({3, 4, 25});
inline const ItemSet kStringVarItems = MakeSet({6, 26, 30});
inline const ItemSet kPrintSeparators = MakeSet({'\'', ',', ';'});
inline const ItemSet kOperators = MakeSet({10, 11, 12, 13, 14, '*', '+', '-', '/', '=', '^'});

inline bool IsNumeric(int t) { return InSet(kNumericItems, t); }
inline bool IsString(int t) { return InSet(kStringItems, t); }

// The symbol characters, in their stored order; the pound sign is the
// Spectrum's code 96.
inline constexpr std::string_view kSymbolChars = "@$!#\x60%&_{}[]~\\|?.()+-/*^\"':;,<>=";

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

// Keyword name of a code 1001..1090.
inline std::string_view KeywordName(int code) { return ParserKeywordName(code); }

}  // namespace talvoc::basic::parser_detail
