/*
 * Turns source text into the numbers the assembler works with: characters into classes, words into
 * tokens, and canonical instruction texts into template numbers. The keyword hash is filled from
 * the sorted keyword list, and the template index is sorted from the split templates, which are
 * views into the instruction-set strings. Keywords are found by hashing, templates by binary
 * search. That search relies on the index order agreeing with CompareKeyWithTemplate, so the two
 * must change together.
 */
#include "assembler/asm_tables.h"

#include <algorithm>
#include <cstring>

namespace talvoc {
namespace {

// Keywords by token; synonyms are separated by blanks. Tokens 0x01-0x6B are
// mnemonics and directives, 0x6C-0x94 registers, register-indirect forms and
// conditions, 0x95 on further words.
struct KeywordRow {
  int32_t token;
  const char* words;
};
// Words must be in upper case, because LookupKeyword folds only its input, and separated by
// exactly one blank, because AsmKeywords would turn a second blank into an empty keyword.
const KeywordRow kKeywordRows[] = {
    {0x01, "ADD"}, {0x02, "ALIGN"}, {0x03, "AND"}, {0x04, "BIT"}, {0x05, "BSS"}, {0x06, "CALL"},
    {0x07, "CCF"}, {0x08, "CODE"}, {0x09, "CP"}, {0x0A, "CPD"}, {0x0B, "CPDR"}, {0x0C, "CPI"},
    {0x0D, "CPIR"}, {0x0E, "CPL"}, {0x0F, "DAA"}, {0x10, "DATA"}, {0x12, "DD"}, {0x13, "DEC"},
    {0x14, "DB DEFB"}, {0x15, "DEFM"}, {0x16, "DEFS RESB"}, {0x17, "DEFW DW"}, {0x18, "DI"},
    {0x19, "DISABLE"}, {0x1A, "DJNZ"}, {0x1B, "DS"}, {0x1D, "EI"}, {0x1E, "ELSE"},
    {0x1F, "ENABLE"}, {0x20, "END"}, {0x21, "ENDIF"}, {0x22, "EQU"}, {0x23, "EX"},
    {0x24, "EXX"}, {0x25, "FCB"}, {0x26, "FCC"}, {0x27, "FCW"}, {0x28, "FDB"}, {0x29, "HALT"},
    {0x2A, "IF"}, {0x2B, "IM"}, {0x2C, "IN"}, {0x2D, "INC"}, {0x2E, "INCLUDE"}, {0x2F, "IND"},
    {0x30, "INDR"}, {0x31, "INI"}, {0x32, "INIR"}, {0x33, "JP"}, {0x34, "JR"}, {0x35, "LD"},
    {0x36, "LDD"}, {0x37, "LDDR"}, {0x38, "LDI"}, {0x39, "LDIR"}, {0x3A, "LIST"}, {0x3B, "NEG"},
    {0x3C, "NOLIST"}, {0x3D, "NOOPT"}, {0x3E, "NOP"}, {0x3F, "OPT"}, {0x40, "OR"},
    {0x41, "ORG"}, {0x42, "OTDR"}, {0x43, "OTIR"}, {0x44, "OUT"}, {0x45, "OUTD"},
    {0x46, "OUTI"}, {0x47, "PAGE"}, {0x48, "POP"}, {0x49, "PUSH"}, {0x4A, "RES"}, {0x4B, "RET"},
    {0x4C, "RETI"}, {0x4D, "RETN"}, {0x4E, "RIM"}, {0x4F, "RL"}, {0x50, "RLA"}, {0x51, "RLC"},
    {0x52, "RLCA"}, {0x53, "RLD"}, {0x54, "RMB"}, {0x55, "RR"}, {0x56, "RRA"}, {0x57, "RRC"},
    {0x58, "RRCA"}, {0x59, "RRD"}, {0x5A, "RST"}, {0x5B, "SBC"}, {0x5C, "SCF"}, {0x5D, "SET"},
    {0x5E, "SHL"}, {0x5F, "SHR"}, {0x60, "SIM"}, {0x61, "SL"}, {0x62, "SLA"}, {0x63, "SR"},
    {0x64, "SRA"}, {0x65, "SRL"}, {0x66, "STC"}, {0x67, "STRUCT"}, {0x68, "SUB"},
    {0x69, "TITLE"}, {0x6A, "TSTI"}, {0x6B, "XOR"}, {0x6C, "IX"}, {0x6D, "IY"}, {0x6E, "SP"},
    {0x6F, "PC"}, {0x70, "AF"}, {0x71, "BC"}, {0x72, "DE"}, {0x73, "HL"}, {0x74, "AF'"},
    {0x75, "BC'"}, {0x76, "DE'"}, {0x77, "HL'"}, {0x78, "A"}, {0x79, "F"}, {0x7A, "B"},
    {0x7B, "C"}, {0x7C, "D"}, {0x7D, "E"}, {0x7E, "H"}, {0x7F, "L"}, {0x80, "A'"}, {0x81, "F'"},
    {0x82, "B'"}, {0x83, "C'"}, {0x84, "D'"}, {0x85, "E'"}, {0x86, "H'"}, {0x87, "L'"},
    {0x88, "I"}, {0x89, "R"}, {0x8A, "(BC)"}, {0x8B, "(DE)"}, {0x8C, "(HL)"}, {0x8D, "(SP)"},
    {0x8E, "M"}, {0x8F, "P"}, {0x90, "NZ"}, {0x91, "Z"}, {0x92, "NC"}, {0x93, "PO"},
    {0x94, "PE"}, {0x95, "INCBIN"}, {0x96, "DEFINE"}, {0x98, "SLL"}, {0x99, "IXH"},
    {0x9A, "IXL"}, {0x9B, "IYH"}, {0x9C, "IYL"}, {0x9D, "(C)"}, {0x9E, "(E)"}, {0x9F, "XH"},
    {0xA0, "XL"}, {0xA1, "YH"}, {0xA2, "YL"}, {0xA3, "IFDEF"}, {0xA4, "IFNDEF"}, {0xA5, "ELIF"},
    {0xA6, "IFEQ"}, {0xA7, "IFNE"}, {0xA8, "MACRO"}, {0xA9, "ENDM"}, {0xAA, ".IF"},
    {0xAB, "DEF"}, {0xAC, "ADC NDEF"}, {0xAD, "DEFSW RESW"}, {0xAE, "ENDSTRUC ENDSTRUCT"},
    {0xAF, "REP REPEAT REPT"}, {0xB0, "ENDR ENDREP ENDREPEAT"}, {0xB1, "BASE LOAD"},
    {0xB7, "AT OFFSET"},
};

// Compares a key with a template text (marker skipped); "$NN" in the key
// stands for any placeholder of the template at the same place.
int CompareKeyWithTemplate(std::string_view key, std::string_view tpl) {
  // Negative means the key sorts before the template, positive after. The two positions advance
  // separately, since placeholders differ in length: for "JP $NN" against "JP $NNNN" the
  // placeholder step moves i by 3 and j by 5, so both reach their ends together and the result is
  // 0.
  size_t i = 0, j = 0;
  while (i < key.size() && j < tpl.size()) {
    if (key[i] == '$' && tpl[j] == '$' && key.substr(i + 1, 2) == "NN") {
      std::string_view rest = tpl.substr(j + 1);
      size_t skip = 0;
      // The four-letter form is tested first; the "NN" test would accept it too and leave two
      // letters unmatched.
      if (rest.substr(0, 4) == "NNNN") {
        skip = 5;
      } else if (rest.substr(0, 2) == "NN" || rest.substr(0, 2) == "DD") {
        skip = 3;
      } else if (rest.substr(0, 2) == "$$" && rest.size() >= 4) {
        // Covers the jump targets: "$$$+2" is five characters, the leading one plus four in rest.
        skip = 5;
      }
      if (skip != 0) {
        i += 3;
        j += skip;
        continue;
      }
    }
    if (key[i] != tpl[j]) {
      // Bytes compare as unsigned, the same order std::string_view uses when TemplateIndex sorts.
      return static_cast<uint8_t>(key[i]) < static_cast<uint8_t>(tpl[j]) ? -1 : 1;
    }
    ++i;
    ++j;
  }
  if (i == key.size() && j == tpl.size()) return 0;
  return i == key.size() ? -1 : 1;
}

}  // namespace

const std::array<uint16_t, 256>& AsmCharClass() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      int seen = c;
      uint8_t cls = kClassOther;
      if (c >= 'a' && c <= 'z') seen = c - 32;
      if (c == '\t') seen = ' ';
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') cls = kClassLetter;
      if (c == '(') cls = kClassOpen;
      if (c == ')') cls = kClassClose;
      if (c == '+') cls = kClassPlus;
      if (c == '-') cls = kClassMinus;
      if (c == '$' || c == '%' || c == '&' || c == '.' || (c >= '0' && c <= '9')) cls = kClassNumber;
      // For example, 'a' (0x61) gives 0x0141, '$' gives 0xFF24 and TAB gives 0x0020.
      t[c] = static_cast<uint16_t>((cls << 8) | seen);
    }
    return t;
  }();
  return table;
}

const std::vector<TAsmWord>& AsmKeywords() {
  static const std::vector<TAsmWord> words = [] {
    std::vector<TAsmWord> out;
    for (const KeywordRow& row : kKeywordRows) {
      const char* p = row.words;
      // Splits the row at its blanks: "DB DEFB" yields DB and DEFB, both with token 0x14. After
      // the last word p stays on the terminator, which ends the loop.
      while (*p) {
        const char* end = std::strchr(p, ' ');
        if (!end) end = p + std::strlen(p);
        out.push_back({std::string(p, end), row.token});
        p = *end ? end + 1 : end;
      }
    }
    std::sort(out.begin(), out.end(),
              [](const TAsmWord& a, const TAsmWord& b) { return a.Text < b.Text; });
    return out;
  }();
  return words;
}

namespace {

// Keywords in an open-addressing hash table over their upper-case text.
constexpr size_t kLongestKeyword = 9;

// One FNV-1a step; the cast keeps bytes above 0x7F from sign-extending. The table and
// LookupKeyword must share step and seed, or stored words are not found.
uint32_t HashStep(uint32_t h, char c) { return (h ^ static_cast<uint8_t>(c)) * 16777619u; }
constexpr uint32_t kHashSeed = 2166136261u;

struct KeywordHash {
  // A power of two, so that masking with kSize - 1 replaces a modulo. It must also exceed the
  // number of keywords, because an empty slot is what ends an unsuccessful probe.
  static constexpr size_t kSize = 1024;
  struct Slot {
    // Holds no terminator; ENDREPEAT and ENDSTRUCT fill all nine bytes. The constructor copies
    // without a length check, so a longer keyword needs a larger kLongestKeyword.
    char text[kLongestKeyword];
    uint8_t length = 0;  // 0: empty
    int32_t token = -1;
  };
  std::array<Slot, kSize> slots{};
  KeywordHash() {
    for (const TAsmWord& w : AsmKeywords()) {
      uint32_t h = kHashSeed;
      for (char c : w.Text) h = HashStep(h, c);
      size_t at = h & (kSize - 1);
      while (slots[at].length != 0) at = (at + 1) & (kSize - 1);
      std::memcpy(slots[at].text, w.Text.data(), w.Text.size());
      slots[at].length = static_cast<uint8_t>(w.Text.size());
      slots[at].token = w.Token;
    }
  }
};

}  // namespace

// Folds and hashes the word in one pass, then probes until it meets the word or an empty slot:
// "ld" becomes "LD" and returns 0x35.
int32_t LookupKeyword(std::string_view text) {
  // The length limit also protects the upper buffer filled below.
  if (text.empty() || text.size() > kLongestKeyword) return -1;
  char upper[kLongestKeyword];
  uint32_t h = kHashSeed;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    h = HashStep(h, upper[i]);
  }
  static const KeywordHash table;
  for (size_t at = h & (KeywordHash::kSize - 1);; at = (at + 1) & (KeywordHash::kSize - 1)) {
    const KeywordHash::Slot& slot = table.slots[at];
    if (slot.length == 0) return -1;
    if (slot.length == text.size() && std::memcmp(slot.text, upper, text.size()) == 0) return slot.token;
  }
}

const std::array<std::string, kZ80TemplateCount>& OpcodeTemplates() { return Z80TemplateStrings(); }

namespace {

// Marker and text of every template, split once.
struct SplitTemplates {
  std::array<std::string_view, kZ80TemplateCount> text;
  std::array<char, kZ80TemplateCount> marker;
  // Unmarked and empty templates get marker 0 and keep their text whole. The views point into the
  // strings of OpcodeTemplates(), so those must stay unchanged.
  SplitTemplates() {
    const auto& all = OpcodeTemplates();
    for (int n = 0; n < kZ80TemplateCount; ++n) {
      std::string_view s = all[static_cast<size_t>(n)];
      char m = (!s.empty() && std::strchr("@=%&!<>#.?/", s[0])) ? s[0] : 0;
      marker[static_cast<size_t>(n)] = m;
      text[static_cast<size_t>(n)] = m ? s.substr(1) : s;
    }
  }
};

const SplitTemplates& Split() {
  static const SplitTemplates split;
  return split;
}

}  // namespace

// The number is not range-checked here or in TemplateText: it must lie in 0 to kZ80TemplateCount -
// 1, so a -1 from LookupTemplate has to be filtered out first.
char TemplateMarker(int32_t number) { return Split().marker[static_cast<size_t>(number)]; }

std::string_view TemplateText(int32_t number) { return Split().text[static_cast<size_t>(number)]; }

const std::vector<int32_t>& TemplateIndex() {
  static const std::vector<int32_t> index = [] {
    std::vector<int32_t> numbers;
    for (int32_t n = 0; n < kZ80TemplateCount; ++n) {
      if (TemplateText(n).empty()) continue;
      int table = n >> 8;
      bool indexedBit = (table == static_cast<int>(Z80Table::DDCB) ||
                         table == static_cast<int>(Z80Table::FDCB)) &&
                        (n & 0xC0) == 0x40;
      // Of opcodes 0x40 to 0x47, for instance, only 0x46 stays. Without this skip 0x40 would come
      // first among equal texts and be the one kept.
      if (indexedBit && (n & 7) != 6) continue;  // BIT takes the documented opcode
      numbers.push_back(n);
    }
    // Stable: of equal texts the first in table order comes first and stays.
    std::stable_sort(numbers.begin(), numbers.end(), [](int32_t a, int32_t b) {
      return TemplateText(a) < TemplateText(b);
    });
    // std::unique keeps the first of each run of neighbours, which is why the sort has to come
    // before it and be stable.
    numbers.erase(std::unique(numbers.begin(), numbers.end(),
                              [](int32_t a, int32_t b) { return TemplateText(a) == TemplateText(b); }),
                  numbers.end());
    return numbers;
  }();
  return index;
}

// Binary search over the half-open range lo to hi. The key carries no marker, and a hit may have a
// longer text than the key because of the wider placeholders.
int32_t LookupTemplate(std::string_view key) {
  static const std::vector<int32_t>& index = TemplateIndex();
  static const SplitTemplates& split = Split();
  size_t lo = 0, hi = index.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = CompareKeyWithTemplate(key, split.text[static_cast<size_t>(index[mid])]);
    if (c == 0) return index[mid];
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

}  // namespace talvoc
