// Keywords, character classes, instruction templates and their lookups.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assembler/asm_tables.h"

namespace talvoc {
namespace {

// Each table takes 256 numbers in a row. The same number indexes OpcodeTemplates() and comes back
// from LookupTemplate().
int Number(Z80Table t, int opcode) { return static_cast<int>(t) * 256 + opcode; }

TEST(AsmKeywords, SortedTableWithSharedTokens) {
  const auto& words = AsmKeywords();
  ASSERT_EQ(words.size(), 187u);
  EXPECT_EQ(words.front().Text, "(BC)");
  EXPECT_EQ(words[words.size() - 2].Text, "YL");
  EXPECT_EQ(words.back().Text, "Z");
  // Strictly rising order, so a keyword entered twice fails here as well as one out of place.
  for (size_t i = 1; i < words.size(); ++i) EXPECT_LT(words[i - 1].Text, words[i].Text);

  // Lookup ignores case and needs the whole word: "endstruc" is found, "ENDSTRUCTX" is not.
  // Spellings may share a token (DEFB and db are both 0x14, ndef and ADC both 0xAC), so a token
  // can't be turned back into one spelling. A miss, the empty text included, gives -1.
  struct Case {
    const char* text;
    int token;
  } cases[] = {{"add", 0x01},    {"DEFB", 0x14},      {"db", 0x14},      {"RESB", 0x16},
               {"ds", 0x1B},     {"XoR", 0x6B},       {"af'", 0x74},     {"(hl)", 0x8C},
               {"SLL", 0x98},    {"endstruc", 0xAE},  {"REPT", 0xAF},    {"endrepeat", 0xB0},
               {"load", 0xB1},   {"AT", 0xB7},        {"ndef", 0xAC},    {"ADC", 0xAC},
               {".if", 0xAA},    {"FOO", -1},         {"", -1},          {"ENDSTRUCTX", -1},
               {"LDIR", 0x39},   {"z", 0x91}};
  for (const Case& c : cases) EXPECT_EQ(LookupKeyword(c.text), c.token) << c.text;
}

TEST(AsmCharClass, ClassesAndScannerView) {
  // The low byte is the character as the scanner sees it: 'a' gives 0x41, the code of 'A', and a
  // tab gives 0x20, a space. The high byte differs by kind: 0x01 for the letter and the
  // underscore, 0x00 for the tab, and 0xF0 to 0xF3 for the brackets and signs.
  EXPECT_EQ(AsmCharClass()['a'], 0x0141);
  EXPECT_EQ(AsmCharClass()['_'], 0x015F);
  EXPECT_EQ(AsmCharClass()['\t'], 0x0020);
  EXPECT_EQ(AsmCharClass()['('], 0xF028);
  EXPECT_EQ(AsmCharClass()[')'], 0xF129);
  EXPECT_EQ(AsmCharClass()['+'], 0xF22B);
  EXPECT_EQ(AsmCharClass()['-'], 0xF32D);
  for (char c : std::string("$%&.0123456789")) EXPECT_EQ(AsmClassOf(c), kClassNumber) << c;
  for (char c : std::string(" ,'\"*;")) EXPECT_EQ(AsmClassOf(c), kClassOther) << c;
  // Where char is signed this is -56, so the lookup has to bring it back to 200 before it uses it
  // as an index.
  EXPECT_EQ(AsmClassOf(static_cast<char>(200)), kClassOther);
}

TEST(OpcodeTemplates, FollowTheInstructionSet) {
  // The raw templates, with the mark some carry in front. Main 0xCB and DD 0xCB are empty, as
  // those bytes lead on to another table. In the DD table H and L turn into IXH and IXL (0x65),
  // but stay H and L beside an (IX+$DD) operand (0x66, 0x75). 0xEB gives NOP there, because the
  // prefix doesn't change EX DE, HL.
  struct Case {
    Z80Table table;
    int opcode;
    const char* text;
  } cases[] = {
      {Z80Table::Main, 0x00, "NOP"},
      {Z80Table::Main, 0x01, "@LD BC, $NNNN"},
      {Z80Table::Main, 0x08, "EX AF, AF'"},
      {Z80Table::Main, 0x10, "#DJNZ $$$+e"},
      {Z80Table::Main, 0x20, "#JR NZ, $$$+2"},
      {Z80Table::Main, 0x22, "%LD ($NNNN), HL"},
      {Z80Table::Main, 0x32, "&LD ($NNNN), A"},
      {Z80Table::Main, 0x36, "!LD (HL), $NN"},
      {Z80Table::Main, 0x76, "HALT"},
      {Z80Table::Main, 0x86, "ADD A, (HL)"},
      {Z80Table::Main, 0x96, "SUB (HL)"},
      {Z80Table::Main, 0x9F, "SBC A, A"},
      {Z80Table::Main, 0xC2, "=JP NZ, $$$+3"},
      {Z80Table::Main, 0xC3, "=JP $$$+3"},
      {Z80Table::Main, 0xCB, ""},
      {Z80Table::Main, 0xCD, "@CALL $NNNN"},
      {Z80Table::Main, 0xCE, "!ADC A, $NN"},
      {Z80Table::Main, 0xD3, ">OUT ($NN), A"},
      {Z80Table::Main, 0xDB, "!IN A, ($NN)"},
      {Z80Table::Main, 0xE6, "<AND $NN"},
      {Z80Table::Main, 0xE9, "JP (HL)"},
      {Z80Table::Main, 0xF9, "LD SP, HL"},
      {Z80Table::Main, 0xFF, ".RST $NN"},
      {Z80Table::CB, 0x36, "SLL (HL)"},
      {Z80Table::CB, 0x7E, "BIT 7, (HL)"},
      {Z80Table::CB, 0xC7, "SET 0, A"},
      {Z80Table::DD, 0x09, "ADD IX, BC"},
      {Z80Table::DD, 0x29, "ADD IX, IX"},
      {Z80Table::DD, 0x21, "@LD IX, $NNNN"},
      {Z80Table::DD, 0x2A, "%LD IX, ($NNNN)"},
      {Z80Table::DD, 0x26, "!LD IXH, $NN"},
      {Z80Table::DD, 0x34, "?INC (IX+$DD)"},
      {Z80Table::DD, 0x36, "/LD (IX+$DD), $NN"},
      {Z80Table::DD, 0x65, "LD IXH, IXL"},
      {Z80Table::DD, 0x66, "?LD H, (IX+$DD)"},
      {Z80Table::DD, 0x75, "?LD (IX+$DD), L"},
      {Z80Table::DD, 0x76, "NOP"},
      {Z80Table::DD, 0x84, "ADD A, IXH"},
      {Z80Table::DD, 0xBD, "CP IXL"},
      {Z80Table::DD, 0xCB, ""},
      {Z80Table::DD, 0xE3, "EX (SP), IX"},
      {Z80Table::DD, 0xE9, "JP (IX)"},
      {Z80Table::DD, 0xEB, "NOP"},
      {Z80Table::DD, 0xF9, "LD SP, IX"},
      {Z80Table::FD, 0x7D, "LD A, IYL"},
      {Z80Table::DDCB, 0x06, "?RLC (IX+$DD)"},
      {Z80Table::DDCB, 0x30, "?LD B, SLL (IX+$DD)"},
      {Z80Table::DDCB, 0x41, "?BIT 0, (IX+$DD)"},
      {Z80Table::DDCB, 0x80, "?LD B, RES 0 (IX+$DD)"},
      {Z80Table::DDCB, 0xFF, "?LD A, SET 7 (IX+$DD)"},
      {Z80Table::FDCB, 0xFE, "?SET 7, (IY+$DD)"},
      {Z80Table::ED, 0x43, "%LD ($NNNN), BC"},
      {Z80Table::ED, 0x61, "OUT (C), H"},
      {Z80Table::ED, 0x6B, "%LD HL, ($NNNN)"},
      {Z80Table::ED, 0x70, "IN F, (C)"},
      {Z80Table::ED, 0x71, "OUT (C), 0"},
      {Z80Table::ED, 0x7C, "NEG"},
      {Z80Table::ED, 0x4D, "RETI"},
      {Z80Table::ED, 0x7D, "RETN"},
      {Z80Table::ED, 0x6E, "IM 0/1"},
      {Z80Table::ED, 0x76, "IM 1"},
      {Z80Table::ED, 0x77, "NOP"},
      {Z80Table::ED, 0xB3, "OTIR"},
      {Z80Table::ED, 0xA4, "NOP"},
      {Z80Table::ED, 0x00, "NOP"},
  };
  for (const Case& c : cases) {
    // A failure prints table and opcode in decimal, so opcode 0xCB shows as 203.
    EXPECT_EQ(OpcodeTemplates()[Number(c.table, c.opcode)], c.text)
        << static_cast<int>(c.table) << " " << c.opcode;
  }
}

TEST(TemplateIndex, DistinctTextsWithTheirRepresentatives) {
  const auto& index = TemplateIndex();
  std::set<std::string> texts;
  for (int n = 0; n < kZ80TemplateCount; ++n) {
    // Empty templates, such as those of the prefix bytes, have no place in the index.
    if (!TemplateText(n).empty()) texts.insert(std::string(TemplateText(n)));
  }
  // Every distinct text once; 1130 counts "IM 0/1", which no key can reach.
  EXPECT_EQ(index.size(), texts.size());
  EXPECT_EQ(index.size(), 1130u);
  // Strictly rising by text, which also shows that no text is listed twice.
  for (size_t i = 1; i < index.size(); ++i) EXPECT_LT(TemplateText(index[i - 1]), TemplateText(index[i]));

  // Where several opcodes share a text, the lookup gives one chosen number, which need not be the
  // lowest: BIT 0, (IX+$NN) gives 0x46 although 0x41 has the same text. All eight RST opcodes
  // answer as 0xC7, and LD HL, ($NN) gives the main table's 0x2A, not the longer ED 0x6B. A key
  // must match in full, so "LD", "LD A, (IX)" and a key with $NNNN all give -1.
  struct Case {
    const char* key;
    int number;
  } cases[] = {
      {"NOP", Number(Z80Table::Main, 0x00)},
      {"LD ($NN), HL", Number(Z80Table::Main, 0x22)},
      {"LD HL, ($NN)", Number(Z80Table::Main, 0x2A)},
      {"RST $NN", Number(Z80Table::Main, 0xC7)},
      {"BIT 0, (IX+$NN)", Number(Z80Table::DDCB, 0x46)},
      {"BIT 5, (IY+$NN)", Number(Z80Table::FDCB, 0x6E)},
      {"NEG", Number(Z80Table::ED, 0x44)},
      {"RETN", Number(Z80Table::ED, 0x45)},
      {"IM 0", Number(Z80Table::ED, 0x46)},
      {"IM 1", Number(Z80Table::ED, 0x56)},
      {"IM 2", Number(Z80Table::ED, 0x5E)},
      {"LD A, (IX+$NN)", Number(Z80Table::DD, 0x7E)},
      {"JR NZ, $NN", Number(Z80Table::Main, 0x20)},
      {"DJNZ $NN", Number(Z80Table::Main, 0x10)},
      {"JP $NN", Number(Z80Table::Main, 0xC3)},
      {"OUT (C), H", Number(Z80Table::ED, 0x61)},
      {"LD (IY+$NN), $NN", Number(Z80Table::FD, 0x36)},
      {"LD B, RES 0 (IX+$NN)", Number(Z80Table::DDCB, 0x80)},
      {"OUT (C), $NN", -1},
      {"OUT (C), 0", Number(Z80Table::ED, 0x71)},
      {"LD A, (IX)", -1},
      {"LD A, $NNNN", -1},
      {"LD", -1},
      {"", -1},
      {"ZZZ", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(LookupTemplate(c.key), c.number) << c.key;
}

// Every indexed text is found from its key: the text with each placeholder
// written "$NN".
TEST(TemplateIndex, EveryTextFoundFromItsKey) {
  for (int32_t number : TemplateIndex()) {
    // TemplateText gives the template without its leading mark, so only the placeholders still
    // differ from the key.
    std::string key(TemplateText(number));
    // "JR NZ, $$$+2" becomes "JR NZ, $NN" and "LD (IX+$DD), $NN" becomes "LD (IX+$NN), $NN". A
    // plain $NN is already in key form and needs no entry here.
    for (const char* placeholder : {"$NNNN", "$$$+2", "$$$+3", "$$$+e", "$DD"}) {
      for (size_t at = key.find(placeholder); at != std::string::npos; at = key.find(placeholder)) {
        // The new "$NN" contains none of the listed placeholders, so searching again from the
        // front comes to an end.
        key.replace(at, std::string(placeholder).size(), "$NN");
      }
    }
    // Asks for the very number the index holds. If two indexed texts shrank to the same key, one
    // of them would get the other's number and fail.
    EXPECT_EQ(LookupTemplate(key), number) << key;
  }
}

}  // namespace
}  // namespace talvoc
