/*
 * Checks both directions of the .bas text format: ParseBasFile turns text into program and
 * variables bytes, and BuildBasText, with WithBasCheckLine in front, turns such bytes into text.
 * Text goes in through Reader, and the BasLoad that comes out is compared as listing lines where
 * spacing may differ, or as raw bytes where nothing may. The round-trip tests start from a byte
 * image, write it, read the text back and compare with the image. Bad input is checked from two
 * sides, by what is left out of the result and by the exact line it adds to the log.
 */
#include "basic/bas_format.h"

#include <gtest/gtest.h>

#include "basic/spectrum_number.h"
#include "basic/tokeniser.h"
#include "basic/variables_area.h"
#include "program_fixture.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;
using testing::TypedLine;
using Lines = std::vector<std::string>;

// Five bytes, the form in which a number sits in a variable and after the 0Eh marker in a line.
// The lengths written out by hand below count on it.
std::string Num(long double v) { return FloatToSpectrum(v); }
// Two bytes, low byte first, so Word(18) is 12h 00h. Line numbers in a program record are the
// other way round, which is why the record helper further down does not use this for them.
std::string Word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// One Reader can serve several loads, and a test may change its options between them.
// options.numbers points at this object's own conv, so a copied Reader would still use the
// converter of the one it was copied from.
struct Reader {
  ExactLiteralConverter conv;
  BasReadOptions options;
  Reader() {
    options.fileName = "t.bas";
    options.numbers = &conv;
  }
  BasLoad operator()(std::string_view text) { return ParseBasFile(text, options); }
};

// The program of a load as listing lines.
Lines Listing(const BasLoad& load) {
  // The loaded bytes are laid out in a memory image first, because the listing is made from there.
  // It shows what a user would see but hides the number bytes, so tests about those compare
  // program instead.
  BasicAreas b;
  b.Layout(load.program, "", "");
  return b.Listing();
}

// Matches a whole log line, not a part of it: a changed prefix or a changed full stop makes it
// false.
bool Logged(const BasLoad& load, std::string_view text) {
  return std::find(load.log.begin(), load.log.end(), text) != load.log.end();
}

TEST(BasFormatTest, CheckLineCrc) {
  // This is CRC-32 without the final inversion: the usual result for "abc" is 352441C2, and
  // CADBBE3D is its complement. For the same reason empty input gives the untouched start value
  // FFFFFFFF.
  EXPECT_EQ(Crc32Hex("abc"), "CADBBE3D");
  EXPECT_EQ(Crc32Hex(""), "FFFFFFFF");
  // Lines as the reader sees them: joined, trimmed, blank lines and Check
  // lines left out, then the end marker.
  const std::string text = "check 0\r\n  10 PRINT 1:\\\r\n    PRINT 2  \r\n\r\n20 STOP\r\n";
  // The sum does not depend on how the file is laid out: the indent and the trailing blanks around
  // PRINT 2 go, and the joined line counts as one. Re-indenting a file therefore keeps its Check
  // line valid, while the old Check line itself, in any case of letters here, adds nothing.
  EXPECT_EQ(BasChecksum(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
            Crc32Hex("10 PRINT 1:PRINT 2\r\n20 STOP\r\n$$END$$\r\n"));
}

TEST(BasFormatTest, WrittenFileChecksumAndCorruption) {
  BasicAreas b;
  b.Layout(TypedLine(10, "PRINT \"hi\"") + TypedLine(20, "GO TO 10"), "", "");
  const std::string file = WithBasCheckLine(BuildBasText(b.m, {}));
  EXPECT_EQ(file.substr(0, 6), "Check ");
  Reader read;
  BasLoad good = read(file);
  EXPECT_FALSE(good.checksumMismatch);
  EXPECT_EQ(good.program, b.Program());
  EXPECT_EQ(good.log, (Lines{"Loading BAS file - t.bas", "Loading BAS file - Success"}));

  std::string changed = file;
  // One changed byte is enough to change the CRC. The load still has to deliver the edited
  // program, since a mismatch is a warning and not a refusal.
  changed[changed.find("hi")] = 'H';
  BasLoad bad = read(changed);
  EXPECT_TRUE(bad.checksumMismatch);
  EXPECT_TRUE(Logged(bad, "Warning - BAS file may be corrupt"));
  EXPECT_EQ(Listing(bad), (Lines{"10 PRINT \"Hi\"", "20 GO TO 10"}));
}

TEST(BasFormatTest, ContinuationLines) {
  struct Case { const char* text; Lines listing; };
  // A backslash after a colon joins the next line to this one and drops its indent. In the second
  // case the backslash follows no colon and the next line has its own number, so two lines come
  // out. The others cover tabs, bare line feeds and a doubled carriage return.
  const Case cases[] = {
      {"10 PRINT 1:\\\r\n    PRINT 2\r\n", {"10 PRINT 1: PRINT 2"}},
      {"10 PRINT 1\\\r\n20 PRINT 2\r\n", {"10 PRINT 1", "20 PRINT 2"}},
      {"10 LET a=\t1:\\\n\tLET b=2:\\\n  STOP\n", {"10 LET a=1: LET b=2: STOP"}},
      {"\n\n  10 CLS  \r\r\n", {"10 CLS"}},
  };
  Reader read;
  for (const Case& c : cases) EXPECT_EQ(Listing(read(c.text)), c.listing) << c.text;
}

TEST(BasFormatTest, Labels) {
  Reader read;
  // Without line numbers the lines are numbered 10, 20, 30 and so on. A label alone on its line
  // names the next statement line, and neither it nor the comment uses up a number, so @start is
  // 10 and @loop is 20. An unknown label stays in the line as typed and is logged.
  BasLoad load = read("@start\r\nPRINT 1\r\n# a comment\r\n@loop: PRINT 2\r\nGO TO @loop\r\n"
                      "GO SUB @nowhere\r\nGO TO @start\r\n");
  EXPECT_EQ(Listing(load),
            (Lines{"10 PRINT 1", "20 PRINT 2", "30 GO TO 20", "40 GO SUB @nowhere", "50 GO TO 10"}));
  EXPECT_TRUE(Logged(load, "Loading BAS file - Invalid Label (@nowhere)"));

  // Many lines: the step shrinks until the numbers stay below 10000.
  std::string many = "@top\r\n";
  // With the GO TO this makes 1501 lines. A step of 10 would end at 10 + 1500 * 10 = 15010, past
  // 9999; a step of 5 ends at 10 + 1500 * 5 = 7510, and the label still resolves to the first
  // line.
  for (int i = 0; i < 1500; ++i) many += "CLS\r\n";
  many += "GO TO @top\r\n";
  const Lines listing = Listing(read(many));
  ASSERT_EQ(listing.size(), 1501u);
  EXPECT_EQ(listing[1], "15 CLS");
  EXPECT_EQ(listing.back(), "7510 GO TO 10");
}

TEST(BasFormatTest, LineNumbers) {
  Reader read;
  // A bad number leaves its line out and the rest loads; every number a
  // record can hold is read back, as the writer writes it.
  BasLoad load = read("1000000 PRINT\r\n65536 PRINT\r\n65535 CLS\r\n16384 PRINT\r\n16383 PRINT 1\r\n"
                      "20 PRINT 1\r\n20 PRINT 2\r\nPRINT 3\r\n0 REM\r\n");
  EXPECT_EQ(Listing(load), (Lines{"0 REM", "20 PRINT 2", "16383 PRINT 1", "16384 PRINT", "65535 CLS"}));
  // The three are 1000000, 65536 and PRINT 3, which has no number at all. Numbers from 10000 to
  // 65535 fit the two bytes of a record, so they load with a warning instead.
  EXPECT_EQ(std::count(load.log.begin(), load.log.end(), "Loading BAS file - Invalid Line Number"), 3);
  EXPECT_TRUE(Logged(load, "Loading BAS file - Warning - line number 16383 is above 9999"));
  EXPECT_TRUE(Logged(load, "Loading BAS file - Warning - line number 65535 is above 9999"));
  EXPECT_EQ(load.report, "");
}

TEST(BasFormatTest, AutoLineAndNotes) {
  Reader read;
  const char* text = "Auto 20\r\n#Note 00000000 first note\r\n#note 00000000 \r\n10 CLS\r\n";
  BasLoad ignored = read(text);
  // An Auto line is dropped unless the caller asks for it, so the same text is loaded twice with
  // only acceptAutostart changed. Notes are read either way, and an empty note keeps its place in
  // the list.
  EXPECT_EQ(ignored.autostart, kNoAutostart);
  EXPECT_EQ(ignored.notes, (Lines{"first note", ""}));
  read.options.acceptAutostart = true;
  EXPECT_EQ(read(text).autostart, 20);

  BasicAreas b;
  b.Layout(TypedLine(10, "CLS"), "", "");
  BasWriteOptions w;
  w.autostart = 10;
  w.notes = {"hello"};
  EXPECT_EQ(BuildBasText(b.m, w), "Auto 10\r\n#Note 00000000 hello\r\n  10 CLS\r\n");
}

TEST(BasFormatTest, NumbersAndEscapesInLines) {
  Reader read;
  BasLoad load = read("10 PRINT 0x1F;$10;%101;BIN 11;.5;a1\r\n20 PRINT \"\\{i2}\\a\\::\\@\\`\":REM \\#013\\\\\r\n"
                      "30 PRINT 1E99\r\n40 PRINT BIN\r\n50 PRINT \"\\{z1}\"\r\n");
  BasicAreas b;
  b.Layout(load.program, "", "");
  const std::string p = b.Program();
  // A number is stored as its visible text, the marker 0Eh and then the five-byte value. $10 is
  // rewritten as 0x10, while 0x1F and %101 keep their spelling.
  EXPECT_NE(p.find(std::string("0x1F\x0E") + Num(31)), std::string::npos);
  EXPECT_NE(p.find(std::string("0x10\x0E") + Num(16)), std::string::npos);
  EXPECT_NE(p.find(std::string("%101\x0E") + Num(5)), std::string::npos);
  // The literal is split after C4 because a hex escape takes in as many hex digits as follow; in
  // one piece the two 1s would become part of it.
  EXPECT_NE(p.find(std::string("\xC4" "11\x0E") + Num(3)), std::string::npos);
  EXPECT_NE(p.find(std::string(".5\x0E") + Num(0.5)), std::string::npos);
  EXPECT_NE(p.find("a1\r"), std::string::npos);  // no number in a name
  // Here \{i2} gives 10h 02h, \a gives 90h, \:: gives 8Fh, and \@ and \` give the plain
  // characters. \#013 puts a carriage return inside the REM, so the first 0Dh here is content and
  // only the last one ends the line.
  EXPECT_NE(p.find(std::string("\"\x10\x02\x90\x8F@`\":\xEA\r\\\r")), std::string::npos);
  EXPECT_TRUE(Logged(load, "Loading BAS file - Invalid number in line 30"));
  EXPECT_TRUE(Logged(load, "Loading BAS file - BIN without Argument at line 40"));
  EXPECT_TRUE(Logged(load, "Invalid Escape code - invalid colour"));
  EXPECT_EQ(load.report, "BAS: Invalid colour");
}

TEST(BasFormatTest, PcCharacters) {
  Reader read;
  BasLoad load = read("10 PRINT \"\xC2\xA3\xC2\xA9\xA3\x97\"\r\n");
  EXPECT_EQ(Listing(load), Lines{"10 PRINT \"`\x7F`-\""});
  EXPECT_EQ(std::count(load.log.begin(), load.log.end(), "t.bas: Invalid Char at line 1"), 2);
}

// Variables of every kind, as the ROM stores them.
std::string EveryKindOfVariable() {
  // The first byte of a record holds the kind in its top three bits and the letter, 1 to 26, in
  // the lower five. 'a' - 32 is 41h, kind 2 (string), and 'b' + 96 is C2h, kind 6 (character
  // array).
  std::string s;
  s += std::string{'a' - 32} + Word(7) + "h\"i\x10\x02@\\";  // a$ with a quote, INK 2, @ and \ .
  s += "n" + Num(1.5);
  s += "m" + Num(-1e-20);
  // A name of several letters has no length: bit 7 of its last letter marks the end, here the l of
  // total.
  s += std::string{static_cast<char>('t' + 64)} + "ota" + static_cast<char>('l' + 128) + Num(-7);
  // The length counts what follows it: 1 byte for the number of dimensions, 2 for the dimension
  // and 3 * 5 for the elements make 18. For b$ below it is 1 + 4 + 6 = 11. A wrong sum would send
  // the writer to the Bytes form.
  s += std::string{static_cast<char>('a' + 32)} + Word(18) + "\x01" + Word(3) + Num(1) + Num(2) + Num(0.1);
  s += std::string{static_cast<char>('b' + 96)} + Word(11) + "\x02" + Word(2) + Word(3) + "ab\"def";
  // A FOR variable holds value, limit and step, then the line to loop back to and the statement in
  // it, with no length field.
  s += std::string{static_cast<char>('i' + 128)} + Num(3) + Num(10) + Num(-0.25) + Word(20) + "\x02";
  return s;
}

// Written in memory order, each as its kind is written, and read back to
// the same records.
TEST(BasFormatTest, VariablesWrittenAndReadBack) {
  BasicAreas b;
  const std::string vars = EveryKindOfVariable();
  b.Layout(TypedLine(10, "PRINT a$"), vars, "");
  const std::string text = BuildBasText(b.m, {});
  // A quote inside a string is written as \#034, because a plain one would end the string when the
  // text is read back.
  EXPECT_NE(text.find("\r\n# Run-time Variables\r\n\r\nVar a$: Str = \"h\\#034i\\{i2}\\@\\\\\"\r\n"
                      "Var n: Num = 1.5\r\nVar m: Num = -1E-20\r\nVar total: Num = -7\r\n"
                      "Var a: NumArray(3) = 1, 2, 0.1\r\nVar b$: StrArray(2, 3) = \"ab\\#034def\"\r\n"
                      "Var i: NumFOR = 3, 10, -0.25, 20, 2\r\n\r\n# End Run-time Variables\r\n\r\n"),
            std::string::npos)
      << text;
  Reader read;
  BasLoad load = read(text);
  EXPECT_EQ(load.program, b.Program());
  EXPECT_EQ(load.variables, vars);
}

TEST(BasFormatTest, VariableLineErrors) {
  struct Case { const char* line; const char* log; };
  // The limits behind the less plain cases: 200 * 200 elements of five bytes are 200000 bytes,
  // more than a two-byte length can say, and 70000 does not fit the two bytes a FOR variable has
  // for its line.
  const Case cases[] = {
      {"Var x: Foo = 1", "Loading BAS file - Unknown Variable \"foo\""},
      {"Var x Num = 1", "Loading BAS file - Invalid Variable"},
      {"Var x: Num 1", "Loading BAS file - Invalid Variable"},
      {"Var x: Num = y", "Loading BAS file - Invalid Numvar Value"},
      {"Var x: Num = 1E99", "Loading BAS file - Invalid Numvar Value"},
      {"Var xy: Str = \"a\"", "Loading BAS file - Invalid Variable"},
      {"Var x$: Str =", "Loading BAS file - Invalid String Var Argument"},
      {"Var a: NumArray(2 = 1, 2", "Loading BAS file - Invalid NumArray Parameters"},
      {"Var a: NumArray() = 1", "Loading BAS file - Invalid NumArray Parameters"},
      {"Var a: NumArray(3) = 1, 2", "Loading BAS file - Invalid NumArray Element"},
      {"Var a: NumArray(200, 200) = 1", "Loading BAS file - Variable too large: a"},
      // 32768 to the fifth is 0 in 64 bits: each step of the product counts.
      {"Var z: NumArray(32768, 32768, 32768, 32768, 32768) = 1", "Loading BAS file - Variable too large: z"},
      {"Var z$: StrArray(65535, 65535, 65535, 65535) = \"\"", "Loading BAS file - Variable too large: z$"},
      {"Var a$: StrArray(0) = \"\"", "Loading BAS file - Invalid StrArray Parameters"},
      {"Var a$: StrArray(2) = x", "Loading BAS file - Invalid StrArray Element"},
      {"Var i: NumFOR = 1, 2", "Loading BAS file - Invalid FOR Var STEP"},
      {"Var i: NumFOR = 1, 2, 3, 70000, 1", "Loading BAS file - Invalid FOR Var line number"},
      {"Var i: NumFOR = 1, 2, 3, 10", "Loading BAS file - Invalid FOR Var Statement"},
      // Codes written out in names: the first 96 to 127, the others below 128.
      {"Var \\#095: Num = 1", "Loading BAS file - Invalid Variable"},
      {"Var a\\#128: Num = 1", "Loading BAS file - Invalid Variable"},
      {"Var a-b: Num = 1", "Loading BAS file - Invalid Variable"},
      {"Var \\#096: NumArray(1) = 1", "Loading BAS file - Invalid Variable"},  // would be 128, the end marker
      {"Var a: Bytes = \"x\"", "Loading BAS file - Invalid Variable"},
      {"Var: Bytes \"x\"", "Loading BAS file - Invalid Variable"},
      {"Var: Bytes =", "Loading BAS file - Invalid Bytes Argument"},
  };
  Reader read;
  for (const Case& c : cases) {
    BasLoad load = read(c.line);
    // A refused variable must add no bytes at all. Records follow each other without separators,
    // so half of one would shift the meaning of all that come after it.
    EXPECT_TRUE(load.variables.empty()) << c.line;
    EXPECT_TRUE(Logged(load, c.log)) << c.line;
  }
}

TEST(BasFormatTest, VariablesAreBounded) {
  Reader read;
  // Character arrays are padded or cut to their dimensions.
  BasLoad load = read("Var a$: StrArray(2, 2) = \"abc\"\r\nVar b$: StrArray(2) = \"xyz\"\r\n");
  // Two by two needs four characters, so "abc" gets a blank, and the length is 1 + 4 + 4 = 9. For
  // b$ the two characters that fit give 1 + 2 + 2 = 5.
  EXPECT_EQ(load.variables, std::string{static_cast<char>(0xC1)} + Word(9) + "\x02" + Word(2) + Word(2) +
                                "abc " + static_cast<char>(0xC2) + Word(5) + "\x01" + Word(2) + "xy");
  EXPECT_TRUE(Logged(load, "Loading BAS file - StrArray a$ padded to its dimensions"));
  EXPECT_TRUE(Logged(load, "Loading BAS file - StrArray b$ cut to its dimensions"));

  // No more than fits in memory.
  read.options.maxImageBytes = 100;
  load = read("Var a$: Str = \"" + std::string(90, 'x') + "\"\r\nVar b: Num = 1\r\n"
              "Var c$: Str = \"xxxxxxxxxx\"\r\n");
  // a$ takes 1 + 2 + 90 = 93 bytes and b takes 1 + 5 = 6, together 99 of the 100 allowed. c$ would
  // need 13 more, so it is left out and logged while the earlier two stay.
  EXPECT_EQ(load.variables.size(), 93u + 6u);
  EXPECT_TRUE(Logged(load, "Loading BAS file - Variable too large for memory"));
}

TEST(BasFormatTest, PrettyLinesAndProtectedLineEnds) {
  BasicAreas b;
  // Line ends that plain text could lose: a final backslash looks like a continuation, and a final
  // blank would be trimmed. They follow code 234, REM, where the bytes are kept as they are.
  const std::string remEnds[] = {"\\", " ", std::string(1, '\x80'), std::string(1, '\x82'), "a\\\\"};
  std::string program = TypedLine(10, "PRINT \"a:b\": PRINT 2: REM x: y");
  int n = 20;
  for (const std::string& end : remEnds)
    program += testing::LineRecordBytes(n++, std::string{static_cast<char>(234)} + "x" + end);
  b.Layout(program, "", "");
  for (bool pretty : {false, true}) {
    BasWriteOptions w;
    w.pretty = pretty;
    const std::string text = BuildBasText(b.m, w);
    if (pretty) {
      // Pretty output breaks a line after each colon that separates statements. The colon in "a:b"
      // and the one after REM belong to the text, so breaking there would be wrong.
      EXPECT_EQ(text.substr(0, text.find("  20")),
                "  10 PRINT \"a:b\":\\\r\n    PRINT 2:\\\r\n    REM x: y\r\n");
    }
    Reader read;
    EXPECT_EQ(read(text).program, b.Program()) << text;
  }
}

// Programs of real tapes with their tricks, each a small program image:
// written as .bas, Check line or not (a -dumptxt listing has none), plain or
// pretty, and read back, every byte comes back; what the text cannot hold
// (a record whose length field is not its body's) is named.
TEST(BasFormatTest, ProgramsComeBackByteForByte) {
  using testing::LineRecordBytes;
  using namespace std::string_literals;  // the bytes hold zeros
  const auto hidden = [](long double v) { return std::string("\x0E") + Num(v); };
  // Unlike LineRecordBytes, this takes the length field from the caller, so that it can disagree
  // with the body. The line number goes high byte first, the length low byte first.
  const auto record = [](int number, int lengthField, const std::string& body) {
    return std::string{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)} + Word(lengthField) + body;
  };
  // RANDOMIZE USR (PEEK a+256*PEEK b+k)
  const auto usrPeek = [&](int a, int k) {
    // usrPeek(23635, 9) spells PEEK 23635+256*PEEK 23636+9, the word stored at 23635 plus 9. Each
    // number carries its hidden value, as a line typed on the machine would.
    return "\xF9\xC0(\xBE" + std::to_string(a) + hidden(a) + "+256" + hidden(256) + "*\xBE" +
           std::to_string(a + 1) + hidden(a + 1) + "+" + std::to_string(k) + hidden(k) + ")";
  };
  struct Case {
    const char* name;
    std::string image;
    std::vector<UnkeptLine> unkept;
  };
  // An empty last field means that the image must survive unchanged. In the final case the first
  // line ends at its carriage return, although its length field says 3, so the stray 80h and the
  // 00h after it are taken as the next line number: 8000h, which is 32768.
  const Case cases[] = {
      {"escape groups followed by $",
       LineRecordBytes(20, "\xF5q\x14\x01\x14\x00$"s) + LineRecordBytes(30, "\xF5q\x10\x02$"), {}},
      {"block graphics with a blank outside quotes and REM",
       LineRecordBytes(30, "\xF5" "1" + hidden(1) + "\x80;2" + hidden(2)) +
           LineRecordBytes(40, "\x80\xF5" "1" + hidden(1)) +
           LineRecordBytes(50, "\xF5" "1" + hidden(1) + "\x84;2" + hidden(2)) +
           LineRecordBytes(60, "\xF5\x80\x11\x07\"x\""), {}},
      {"three lines numbered 1",
       LineRecordBytes(1, "\xEA protected") + LineRecordBytes(1, usrPeek(23635, 9)) +
           LineRecordBytes(1, "\xEA\xF3\x3E\x01\xC9"), {}},
      {"a line 0 followed by machine code",
       LineRecordBytes(0, usrPeek(23641, 5) + "\x21\x0E\x00\x22.5$ TO\x0E\x01\x02\x03\x04\x05\xFB" "9e\xC9 "s), {}},
      {"a hidden number other than the one shown",
       LineRecordBytes(10, "\xF9\xC0" "37721" + hidden(47234)) + LineRecordBytes(20, "\xF5" "1E99" + hidden(3)), {}},
      {"blanks outside quotes and names that spell keywords",
       LineRecordBytes(10, "\xF1" "a = 5" + hidden(5) + " : \xF1or=1" + hidden(1)) +
           LineRecordBytes(20, "\xF5x\xA5;\xB0$") + LineRecordBytes(30, "\xF5" "5"), {}},
      {"lines past where LIST stops",
       LineRecordBytes(10, "\xFB") + LineRecordBytes(16384, "\xE2") + LineRecordBytes(5, "\xEC" "10" + hidden(10)), {}},
      {"a stray byte before a line number",
       record(1, 3, "\xFB\r") + "\x80" + record(10, 0xFF3F, "\x11\x07\xEF\"\"\xAF\r"),
       {{1, 0, false}, {32768, 0, false}}},
  };
  for (const Case& c : cases) {
    const std::span image(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size());
    for (bool withCheck : {true, false}) {
      for (bool pretty : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (withCheck ? ", Check line" : ", no Check line") +
                     (pretty ? ", pretty" : ""));
        BasWriteOptions w;
        w.pretty = pretty;
        std::vector<UnkeptLine> unkept;
        // The program length is the whole image, so there is no variables area and all the bytes
        // have to be carried by the lines.
        std::string text = BuildBasText(image, image.size(), w, &unkept);
        if (withCheck) text = WithBasCheckLine(text);
        EXPECT_EQ(unkept, c.unkept) << text;
        // The text of an image with unkept lines cannot give the same bytes back, so only the
        // naming of those lines is checked.
        if (!c.unkept.empty()) continue;
        Reader read;
        const BasLoad load = read(text);
        EXPECT_EQ(load.program, c.image) << text;
        for (const std::string& logged : load.log) EXPECT_EQ(logged.find("Invalid"), std::string::npos) << logged;
        EXPECT_EQ(load.report, "");
      }
    }
  }
}

// Variables areas of real tapes, each a few bytes after a line: written as
// .bas (Check line or not) and read back, the program and variables areas
// come back byte for byte, VARS where it was, and nothing is named or
// logged as lost.
TEST(BasFormatTest, VariablesComeBackByteForByte) {
  using namespace std::string_literals;  // the bytes hold zeros
  // Kind in the top three bits, code in the lower five. The text shows the code plus 96, so code
  // 0, which is no letter, is written \#096, and code 27 is \#123.
  const auto name = [](int kind, int code) { return std::string(1, static_cast<char>(kind << 5 | code)); };
  const std::string line = testing::LineRecordBytes(10, "\xF9\xC0" "0" + testing::HiddenInt(0));
  std::string allCodes;
  for (int c = 0; c < 256; ++c) allCodes += static_cast<char>(c);
  struct Case {
    const char* name;
    std::string program, variables;
    // Where the variables start, counted from the start of the program. It may fall inside the
    // last line: that record is 10 bytes long and VARS lies 3 bytes into it, hence "7 bytes before
    // the end". With 0, all 14 bytes of the line lie past VARS.
    size_t programLength;  // VARS - PROG
    const char* written;   // how the text carries them
  };
  // Where a literal would give other bytes, the five raw ones follow the number after \#014. 83 20
  // 00 00 00 is 5 in floating form (0.625 * 8), but the literal 5 gives the short integer form. In
  // 00 00 03 0F 3F the value is 0F03h = 3843, and the last byte would normally be 0. Records that
  // do not add up, such as an array of 8 bytes whose length says 9, go out as Bytes.
  const Case cases[] = {
      {"a string before a number", line, "\x41\x01\x00x"s "b" + Num(1), line.size(),
       "Var a$: Str = \"x\"\r\nVar b: Num = 1\r\n"},
      {"code in a$() first, found at VARS+6",
       line, "\xC1\x07\x00\x01\x04\x00\x01\x2A\x00\xC9"s "c" + Num(2) + "\x42\x00\x00"s, line.size(),
       "Var a$: StrArray(4) = \"\\#001*\\#000\\#201\"\r\nVar c: Num = 2\r\nVar b$: Str = \"\"\r\n"},
      {"code after the end marker", line, "a" + Num(1) + "\x80\x01\x2A\x00\xC9\x80"s, line.size(),
       "Var a: Num = 1\r\nVar: Bytes = \"\\  \\#001*\\#000\\#201\\  \"\r\n"},
      {"a second end marker alone", line, "\x80"s, line.size(), "Var: Bytes = \"\\  \"\r\n"},
      {"every code after the end marker", line, "\x80"s + allCodes + "\x10"s, line.size(), "Var: Bytes = "},
      {"a record running past the area", line, "a" + Num(1) + "\x41\x09\x00xy"s, line.size(),
       "Var: Bytes = \"A\\#009\\#000xy\"\r\n"},
      {"names whose code is no letter",
       line, name(2, 0) + "\x01\x00x"s + name(3, 27) + Num(1) + name(6, 31) + "\x05\x00\x01\x02\x00xy"s +
                 name(7, 0) + Num(1) + Num(9) + Num(1) + "\x0A\x00\x02"s + name(5, 1) + "O-" + "\x80"s +
                 Num(3),
       line.size(),
       "Var \\#096$: Str = \"x\"\r\nVar \\#123: Num = 1\r\nVar \\#127$: StrArray(2) = \"xy\"\r\n"
       "Var \\#096: NumFOR = 1, 9, 1, 10, 2\r\nVar a\\#079\\#045\\#000: Num = 3\r\n"},
      {"numbers in forms no literal gives",
       line, "\x61\x00\x00\x03\x0F\x3F"s "f\x83\x20\x00\x00\x00"s + name(4, 1) + "\x0D\x00\x01\x02\x00"s + Num(1) +
                 "\x83\x20\x00\x00\x00"s + name(7, 9) + "\x83\x20\x00\x00\x00"s + Num(5) + Num(1) + "\x0A\x00\x01"s,
       line.size(),
       "Var a: Num = 3843\\#014\\#000\\#000\\#003\\#015\\#063\r\n"
       "Var f: Num = 5\\#014\\#131\\#032\\#000\\#000\\#000\r\n"
       "Var a: NumArray(2) = 1, 5\\#014\\#131\\#032\\#000\\#000\\#000\r\n"
       "Var i: NumFOR = 5\\#014\\#131\\#032\\#000\\#000\\#000, 5, 1, 10, 1\r\n"},
      {"arrays whose length field is not their elements'", line,
       name(4, 1) + "\x09\x00\x01\x01\x00"s + Num(1) + "\xFF" + name(6, 2) + "\x03\x00\x01\x00\x00"s, line.size(),
       "Var: Bytes = \"\\ '\\#009\\#000\\#001\\#001\\#000\\#000\\#000\\#001\\#000\\#000\\#255\"\r\n"
       "Var: Bytes = \"\\#194\\#003\\#000\\#001\\#000\\#000\"\r\n"},
      {"a last line running past VARS", line + testing::LineRecordBytes(20, "\xEA"s "code"), "z" + Num(7),
       line.size() + 3,
       "Var z: Num = 7\r\n\r\n# End Run-time Variables\r\n\r\n"
       "# Variables start 7 bytes before the end of the lines\r\n"},
      {"a header with no program at all", line, "", 0, "# Variables start 14 bytes before the end of the lines\r\n"},
  };
  for (const Case& c : cases) {
    const std::string image = c.program + c.variables;
    const std::span bytes(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    for (bool withCheck : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withCheck ? ", Check line" : ", no Check line"));
      std::vector<UnkeptLine> unkept;
      std::string text = BuildBasText(bytes, c.programLength, {}, &unkept);
      EXPECT_TRUE(unkept.empty());
      EXPECT_NE(text.find(c.written), std::string::npos) << text;
      if (withCheck) text = WithBasCheckLine(text);
      Reader read;
      const BasLoad load = read(text);
      EXPECT_EQ(load.program, c.program) << text;
      EXPECT_EQ(load.variables, c.variables) << text;
      EXPECT_EQ(load.ProgramLength(), c.programLength);
      EXPECT_EQ(load.lostLines, 0u);
      // The whole log is compared, so even a warning fails the case.
      EXPECT_EQ(load.log, (Lines{"Loading BAS file - t.bas", "Loading BAS file - Success"}));
    }
  }
}

// Typed by hand (no Check line, or one that no longer matches): lines come
// in number order and a later line replaces an earlier one of its number.
TEST(BasFormatTest, HandTypedLinesAreSortedAndReplaced) {
  Reader read;
  const std::string written = WithBasCheckLine("  20 PRINT 2\r\n  10 PRINT 1\r\n  10 CLS\r\n");
  EXPECT_EQ(Listing(read(written)), (Lines{"20 PRINT 2", "10 PRINT 1", "10 CLS"}));
  std::string edited = written;
  edited.replace(edited.find("CLS"), 3, "STOP");
  EXPECT_EQ(Listing(read(edited)), (Lines{"10 STOP", "20 PRINT 2"}));
  EXPECT_EQ(Listing(read("20 PRINT 2\r\n10 PRINT 1\r\n10 CLS\r\n")), (Lines{"10 CLS", "20 PRINT 2"}));
}

TEST(BasFormatTest, FileName) {
  // The ending is compared without regard to case and only at the end of the name, so a directory
  // called dir.bas does not count. Another ending is kept and .bas is added after it.
  EXPECT_EQ(BasFileName("prog"), "prog.bas");
  EXPECT_EQ(BasFileName("prog.BAS"), "prog.BAS");
  EXPECT_EQ(BasFileName("dir.bas/prog"), "dir.bas/prog.bas");
  EXPECT_EQ(BasFileName("prog.tap"), "prog.tap.bas");
}

TEST(BasFormatTest, BadInputNeverCrashes) {
  Reader read;
  std::string junk;
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A fixed start value makes the junk the same on each run, so a failure can be repeated. The
    // unsigned product wraps by definition, and the index comes from the upper bits because the
    // low bits of such a generator repeat quickly.
    x = x * 1103515245 + 12345;
    const char pool[] = "0123456789 :\"\\{}#@$%.EeVvAaRr:=(),-+\r\n\t\xC2\xA3\xFF";
    junk += pool[(x >> 16) % (sizeof pool - 1)];
  }
  // The short cuts stop the text at arbitrary places, possibly within a number, an escape or a
  // quoted string, where a reader looking ahead could run past the end.
  for (size_t cut : {junk.size(), size_t{1}, size_t{7}, size_t{500}}) {
    BasLoad load = read(std::string_view(junk).substr(0, cut));
    EXPECT_FALSE(load.log.empty());
  }
}

}  // namespace
}  // namespace talvoc::basic
