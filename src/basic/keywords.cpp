/*
 * Holds the BASIC keyword tables and the searches over them. The token functions index or scan
 * arrays laid out in token code order. The syntax checker's tables all derive from one list of
 * "NAME-CODE" strings: it is sorted at compile time, split into parallel name and code arrays, and
 * indexed by first letter. Its lookups turn the first letter into a starting index, scan forward
 * from there, and use 0 for "not found", which is why the sorted arrays leave entry 0 empty.
 */
#include "basic/keywords.h"

#include <algorithm>

#include "basic/char_codes.h"

namespace talvoc::basic {

namespace {

// Position is meaning here: entry i belongs to token 163 + i, so "VAL" at index 13 is token 176.
// An insertion or swap shifts the tokens after it, and kListingText must keep the same order.
constexpr std::array<std::string_view, kTokenCount + kAlternateCount> kTokenKeywords = {
    "SPECTRUM", "PLAY",   "RND",      "INKEY$", "PI",      "FN",      "POINT",   "SCREEN$",
    "ATTR",     "AT",     "TAB",      "VAL$",   "CODE",    "VAL",     "LEN",     "SIN",
    "COS",      "TAN",    "ASN",      "ACS",    "ATN",     "LN",      "EXP",     "INT",
    "SQR",      "SGN",    "ABS",      "PEEK",   "IN",      "USR",     "STR$",    "CHR$",
    "NOT",      "BIN",    "OR",       "AND",    "<=",      ">=",      "<>",      "LINE",
    "THEN",     "TO",     "STEP",     "DEF FN", "CAT",     "FORMAT",  "MOVE",    "ERASE",
    "OPEN #",   "CLOSE #", "MERGE",   "VERIFY", "BEEP",    "CIRCLE",  "INK",     "PAPER",
    "FLASH",    "BRIGHT", "INVERSE",  "OVER",   "OUT",     "LPRINT",  "LLIST",   "STOP",
    "READ",     "DATA",   "RESTORE",  "NEW",    "BORDER",  "CONTINUE", "DIM",    "REM",
    "FOR",      "GO TO",  "GO SUB",   "INPUT",  "LOAD",    "LIST",    "LET",     "PAUSE",
    "NEXT",     "POKE",   "PRINT",    "PLOT",   "RUN",     "SAVE",    "RANDOMIZE", "IF",
    "CLS",      "DRAW",   "CLEAR",    "RETURN", "COPY",
    // Alternate spellings.
    "GOTO", "GOSUB", "DEFFN", "INKEY", "VAL", "SCREEN", "STR", "CHR"};

// What the listing shows for each token: mostly the keyword and one blank.
constexpr std::array<std::string_view, kTokenCount> kListingText = {
      "SPECTRUM ", "PLAY ",   "RND",       "INKEY$",  "PI",       "FN ",     "POINT ",
      " SCREEN$ ", "ATTR ",   "AT ",       "TAB ",    "VAL$ ",    " CODE ",  "VAL ",
      "LEN ",      "SIN ",    "COS ",      "TAN ",    "ASN ",     "ACS ",    "ATN ",
      "LN ",       "EXP ",    "INT ",      "SQR ",    "SGN ",     "ABS ",    "PEEK ",
      "IN ",       "USR ",    "STR$ ",     "CHR$ ",   "NOT ",     "BIN ",    "OR ",
      "AND ",      "<=",      ">=",        "<>",      "LINE ",    "THEN ",   "TO ",
      "STEP ",     "DEF FN ", "CAT ",      "FORMAT ", "MOVE ",    "ERASE ",  "OPEN #",
      " CLOSE #",  "MERGE ",  "VERIFY ",   "BEEP ",   "CIRCLE ",  "INK ",    "PAPER ",
      "FLASH ",    "BRIGHT ", "INVERSE ",  "OVER ",   "OUT ",     "LPRINT ", "LLIST ",
      "STOP ",     "READ ",   "DATA ",     "RESTORE ", "NEW ",    "BORDER ", "CONTINUE ",
      "DIM ",      "REM ",    "FOR ",      "GO TO ",  "GO SUB ",  "INPUT ",  "LOAD ",
      "LIST ",     "LET ",    "PAUSE ",    "NEXT ",   "POKE ",    "PRINT ",  "PLOT ",
      "RUN ",      "SAVE ",   "RANDOMIZE ", "IF ",    "CLS ",     "DRAW ",   "CLEAR ",
      "RETURN ",   "COPY "};

// The order must follow the codes without gaps, because ParserKeywordName finds an entry by its
// position and does not read the number in it.
constexpr std::array<std::string_view, kParserKeywordCount> kParserKeywords = {
    "BEEP-1001",    "BORDER-1002",  "CAT-1003",     "CIRCLE-1004",   "CLEAR-1005",
    "CLOSE-1006",   "CLS-1007",     "CONTINUE-1008", "COPY-1009",    "DATA-1010",
    "DEF FN-1011",  "DIM-1012",     "DRAW-1013",    "ERASE-1014",    "FOR-1015",
    "FORMAT-1016",  "GO SUB-1017",  "GO TO-1018",   "IF-1019",       "INPUT-1020",
    "LET-1021",     "LIST-1022",    "LLIST-1023",   "LOAD-1024",     "LPRINT-1025",
    "MERGE-1026",   "MOVE-1027",    "NEW-1028",     "NEXT-1029",     "OPEN-1030",
    "OUT-1031",     "PAUSE-1032",   "PLAY-1033",    "PLOT-1034",     "POKE-1035",
    "PRINT-1036",   "RANDOMIZE-1037", "READ-1038",  "REM-1039",      "RESTORE-1040",
    "RETURN-1041",  "RUN-1042",     "SAVE-1043",    "SPECTRUM-1044", "STOP-1045",
    "VERIFY-1046",  "BRIGHT-1047",  "FLASH-1048",   "INK-1049",      "INVERSE-1050",
    "OVER-1051",    "PAPER-1052",   "TO-1053",      "STEP-1054",     "LINE-1055",
    "THEN-1056",    "AT-1057",      "TAB-1058",     "ABS-1059",      "ACS-1060",
    "AND-1061",     "ASN-1062",     "ATN-1063",     "ATTR-1064",     "BIN-1065",
    "CHR$-1066",    "CODE-1067",    "COS-1068",     "EXP-1069",      "FN-1070",
    "IN-1071",      "INKEY$-1072",  "INT-1073",     "LEN-1074",      "LN-1075",
    "NOT-1076",     "OR-1077",      "PEEK-1078",    "PI-1079",       "POINT-1080",
    "RND-1081",     "SCREEN$-1082", "SGN-1083",     "SIN-1084",      "SQR-1085",
    "STR$-1086",    "TAN-1087",     "USR-1088",     "VAL-1089",      "VAL$-1090"};


// Case-insensitive order with the hyphen ignored; in ASCII a blank and "$"
// already come before digits, and digits before letters.
constexpr bool KeywordLess(std::string_view a, std::string_view b) {
  // Whole entries are compared, code digits included, so once the hyphen is skipped a name that
  // ends is represented by the "1" of its code. "VAL$-1090" against "VAL-1089" thus compares "$"
  // with "1", which puts VAL$ first.
  size_t i = 0, j = 0;
  while (true) {
    while (i < a.size() && a[i] == '-') ++i;
    while (j < b.size() && b[j] == '-') ++j;
    // Equal entries give false in both directions, as std::sort requires of its ordering.
    if (i == a.size() || j == b.size()) return i == a.size() && j != b.size();
    char x = UpperAscii(a[i]), y = UpperAscii(b[j]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    ++i;
    ++j;
  }
}

constexpr std::string_view NamePart(std::string_view entry) {
  // The view points into the entry's string literal, so it stays valid for the life of the
  // program.
  return entry.substr(0, entry.rfind('-'));
}

constexpr int CodePart(std::string_view entry) {
  int v = 0;
  for (char c : entry.substr(entry.rfind('-') + 1)) v = v * 10 + (c - '0');
  return v;
}

// Sorts a copy, then shifts it up by one place so that index 0 is free to mean "no keyword".
constexpr std::array<std::string_view, kParserKeywordCount + 1> MakeSorted() {
  std::array<std::string_view, kParserKeywordCount> s = kParserKeywords;
  std::sort(s.begin(), s.end(), KeywordLess);
  std::array<std::string_view, kParserKeywordCount + 1> r{};
  for (int i = 0; i < kParserKeywordCount; ++i) r[i + 1] = s[i];
  return r;
}

constexpr auto kSorted = MakeSorted();

constexpr std::array<std::string_view, kParserKeywordCount + 1> MakeNames() {
  std::array<std::string_view, kParserKeywordCount + 1> r{};
  for (int i = 1; i <= kParserKeywordCount; ++i) r[i] = NamePart(kSorted[i]);
  return r;
}

constexpr std::array<int, kParserKeywordCount + 1> MakeCodes() {
  std::array<int, kParserKeywordCount + 1> r{};
  for (int i = 1; i <= kParserKeywordCount; ++i) r[i] = CodePart(kSorted[i]);
  return r;
}

// Both arrays are cut from kSorted, so one index gives a keyword's name and its code.
constexpr auto kNames = MakeNames();
constexpr auto kCodes = MakeCodes();

// The loop bound keeps i at 90 or below, so the table is not overrun. A letter without keywords,
// such as H, gets 90; a search from there compares only VERIFY and fails.
constexpr std::array<int, 26> MakeLetterIndex() {
  std::array<int, 26> r{};
  for (int letter = 0; letter < 26; ++letter) {
    int i = 1;
    // Entries 1..89 are scanned; a letter with no match ends at 90.
    while (i < kParserKeywordCount && kNames[i][0] != char('A' + letter)) ++i;
    r[letter] = i;
  }
  return r;
}

constexpr auto kLetterIndex = MakeLetterIndex();

// Pins the sort order at compile time: a change to KeywordLess or to the list that moves VAL$
// behind VAL stops the build.
static_assert(kNames[1] == "ABS" && kNames[88] == "VAL$" && kNames[89] == "VAL" &&
              kNames[90] == "VERIFY");
static_assert(CodePart(kParserKeywords[0]) == 1001 && CodePart(kParserKeywords[89]) == 1090);

// Returns 1..90 for a word starting with A..Z, else 0; callers must test for 0 before scanning.
int FirstCandidate(std::string_view word) {
  if (word.empty() || word[0] < 'A' || word[0] > 'Z') return 0;
  return kLetterIndex[word[0] - 'A'];
}

}  // namespace

const std::array<std::string_view, kTokenCount + kAlternateCount> TokenKeywords = kTokenKeywords;
// Must stay in step with the eight alternate spellings that end kTokenKeywords: entry 93, "GOTO",
// pairs with the first code here.
const std::array<uint8_t, kAlternateCount> AlternateTokens = {
    TokGoTo, TokGoSub, TokDefFn, TokInkey, TokVal, TokScreen, TokStr, TokChr};
const std::array<std::string_view, kParserKeywordCount> ParserKeywords = kParserKeywords;
const std::array<std::string_view, kParserKeywordCount + 1> SortedParserKeywords = kSorted;
const std::array<std::string_view, kParserKeywordCount + 1> KeywordNames = kNames;
const std::array<int, kParserKeywordCount + 1> KeywordCodes = kCodes;
const std::array<int, 26> KeywordLetterIndex = kLetterIndex;

std::string_view TokenKeyword(int code) {
  // The code is a plain int, so this check is what keeps the index within 0..92; the alternates
  // from 93 on cannot be reached by code.
  if (code < kFirstToken || code > kLastToken) return {};
  return kTokenKeywords[code - kFirstToken];
}

std::string_view TokenListingText(int code) {
  if (code < kFirstToken || code > kLastToken) return {};
  return kListingText[code - kFirstToken];
}

int TokenForKeyword(std::string_view text) {
  // Stopping at kTokenCount leaves the alternates out: "GO TO" gives 236, but "GOTO" gives 0.
  for (int i = 0; i < kTokenCount; ++i)
    if (kTokenKeywords[i] == text) return kFirstToken + i;
  return 0;
}

int FindKeyword(std::string_view word) {
  int start = FirstCandidate(word);
  if (start == 0) return 0;
  for (int i = start; i <= kParserKeywordCount; ++i)
    if (kNames[i] == word) return i;
  return 0;
}

int KeywordCode(std::string_view word) {
  int i = FindKeyword(word);
  // Codes start at 1001, so a found keyword gives at least 1 and cannot be confused with the 0 for
  // a miss; PRINT gives 36.
  return i ? kCodes[i] - 1000 : 0;
}

int MatchKeywordPrefix(std::string_view word) {
  int start = FirstCandidate(word);
  if (start == 0) return 0;
  // The first hit wins, so the sort order decides between names that share a beginning: for a word
  // starting with "VAL$" the scan meets VAL$ at 88 before VAL at 89.
  for (int i = start; i <= kParserKeywordCount; ++i)
    if (word.starts_with(kNames[i])) return i;
  return 0;
}

std::string_view ParserKeywordName(int code) {
  if (code < kFirstParserCode || code >= kFirstParserCode + kParserKeywordCount) return {};
  // Indexes the unsorted list: code 1053 is entry 52, "TO-1053", and gives "TO".
  return NamePart(kParserKeywords[code - kFirstParserCode]);
}

}  // namespace talvoc::basic
