#include "basic/loaders.h"

#include <gtest/gtest.h>

#include <array>

#include "basic/spectrum_text.h"
#include "bytes.h"

using namespace talvoc::basic;
using talvoc::testing::B;

namespace {
using Lines = std::vector<std::string>;
}  // namespace

TEST(Loaders, DecimalDataLines) {
  EXPECT_EQ(MakeDecimalDataLines(B({1, 2, 3, 4}), true, 3, 10, 10, 40000),
            (Lines{"10 RESTORE 11: FOR F=40000 TO 40003: READ A: POKE F,A: NEXT F",
                   "20 DATA 1,2,3", "30 DATA 4"}));
  EXPECT_EQ(MakeDecimalDataLines(B({255, 0}), false, 8, 100, 5, 0), (Lines{"100 DATA 255,0"}));
  EXPECT_TRUE(MakeDecimalDataLines("", true, 8, 10, 10, 40000).empty());
  // 0 bytes per line: each line filled up to 240 characters.
  Lines full = MakeDecimalDataLines(std::string(300, '\xFF'), false, 0, 10, 10, 0);
  ASSERT_EQ(full.size(), 6u);  // 5 x 58 values, then 10
  EXPECT_EQ(full[0].size(), 239u);  // "10 DATA ", 58 values of 255 and 57 commas
  for (const std::string& line : full) EXPECT_LE(line.size(), 240u);
}

TEST(Loaders, HexDataLines) {
  EXPECT_EQ(MakeHexDataLines(B({255, 10}), false, 8, 100, 10, 0), (Lines{"100 DATA \"FF0A\""}));
  EXPECT_EQ(
      MakeHexDataLines(B({1, 2, 3}), true, 2, 10, 10, 32768),
      (Lines{"10 RESTORE 20: FOR f=0 TO 1: READ a$: FOR g=1 TO LEN a$ STEP 2: POKE "
             "32767+(g/2)+(f*2),(16*(CODE(a$(g))-48-(7 AND a$(g)>\"9\")))+CODE(a$(g+1))-48-(7 AND "
             "a$(g+1)>\"9\"): NEXT g: NEXT f",
             "20 DATA \"0102\"", "30 DATA \"03\""}));
}

TEST(Loaders, HexLinesShareOneLengthThatFits) {
  // 0 or too many bytes per line: every line but the last holds the same
  // number of bytes, within 240 characters, and the loader uses that number.
  for (uint16_t perLine : {uint16_t(0), uint16_t(200)}) {
    Lines lines = MakeHexDataLines(std::string(1000, 'x'), true, perLine, 9990, 1, 30000);
    ASSERT_GT(lines.size(), 3u);
    size_t k = (lines[1].size() - std::string("9991 DATA \"\"").size()) / 2;
    for (size_t i = 1; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 240u) << lines[i];
      if (i + 1 < lines.size()) {
        EXPECT_EQ((lines[i].size() - lines[i].find('"') - 2) / 2, k);
      }
    }
    EXPECT_NE(lines[0].find("+(f*" + std::to_string(k) + ")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("FOR f=0 TO " + std::to_string(lines.size() - 2) + ":"), std::string::npos);
  }
}

TEST(Loaders, RemCodeLine) {
  // Stub and jump: 16 bytes of code, then the data; NXTLIN minus 16 + 3 + 1.
  RemCodeLine r = MakeRemCodeLine(B({1, 2, 3}), true, 9000, 32768, true);
  const std::string prefix = "9000 RANDOMIZE USR (PEEK 23637+256*PEEK 23638-20): RETURN: REM ";
  ASSERT_EQ(r.line.substr(0, prefix.size()), prefix);
  EXPECT_EQ(UnescapeSpectrumText(r.line.substr(prefix.size())),
            B({0x21, 16, 0, 0xED, 0x4A, 0x11, 0x00, 0x80, 0x01, 3, 0, 0xED, 0xB0, 0xC3, 0x00, 0x80, 1,
               2, 3}));
  EXPECT_FALSE(r.holdsCarriageReturn);

  // Stub without jump: 14 bytes ending in RET, LD HL with that length.
  r = MakeRemCodeLine(B({9}), true, 10, 40000, false);
  const std::string prefix2 = "10 RANDOMIZE USR (PEEK 23637+256*PEEK 23638-16): RETURN: REM ";
  ASSERT_EQ(r.line.substr(0, prefix2.size()), prefix2);
  EXPECT_EQ(UnescapeSpectrumText(r.line.substr(prefix2.size())),
            B({0x21, 14, 0, 0xED, 0x4A, 0x11, 0x40, 0x9C, 0x01, 1, 0, 0xED, 0xB0, 0xC9, 9}));

  // Jump alone.
  r = MakeRemCodeLine(B({'A'}), false, 5, 0x8000, true);
  EXPECT_EQ(r.line, "5 RANDOMIZE USR (PEEK 23637+256*PEEK 23638-5): RETURN: REM \\#195\\#000\\  A");

  // Neither: the data alone after REM.
  r = MakeRemCodeLine("AB@", false, 7, 0x8000, false);
  EXPECT_EQ(r.line, "7 REM AB\\@");

  // A carriage return in the bytes (or in the stub) is flagged.
  EXPECT_TRUE(MakeRemCodeLine(B({1, 13}), false, 1, 0x8000, false).holdsCarriageReturn);
  EXPECT_TRUE(MakeRemCodeLine(std::string(13, 'a'), true, 1, 0x8000, true).holdsCarriageReturn);
}

TEST(Loaders, ProgramImageToText) {
  std::string image = B({0, 10, 8, 0, 245, '1', 14, 0, 0, 1, 0, 0}) + B({13});
  image[2] = 9;  // body length: 245 '1' + 6 + 13
  image += B({0, 20, 3, 0, 234, 16, 13});
  image += B({0x80 | 'a', 0, 0, 0, 0, 0});  // variables: a numeric variable
  EXPECT_EQ(ProgramImageToText(image), (Lines{"10 PRINT 1", "20 REM \\#016"}));
  // Lines run to their 13 as LIST takes them, whatever their length says; a
  // line number over 16383 ends the listing, as it ends LIST.
  EXPECT_EQ(ProgramImageToText(B({0, 10, 50, 0, 245, 13})), Lines{"10 PRINT"});
  EXPECT_EQ(ProgramImageToText(B({0x40, 0, 2, 0, 245, 13})), Lines{});
  EXPECT_EQ(ProgramImageToText(B({0, 1, 0, 0})), Lines{"1 "});
  EXPECT_EQ(ProgramImageToText(B({0, 1, 0}) ), Lines{}) << "no room for a line";
}

TEST(Loaders, PokeBytes) {
  auto memory = std::make_unique<std::array<uint8_t, 0x10000>>();
  PokeBytes("ab", 16000, *memory);
  EXPECT_EQ((*memory)[16000], 0);
  PokeBytes("ab", 0x4000, *memory);
  EXPECT_EQ((*memory)[0x4000], 'a');
  EXPECT_EQ((*memory)[0x4001], 'b');
  PokeBytes("xyz", 0xFFFF, *memory);
  EXPECT_EQ((*memory)[0xFFFF], 'x');
  EXPECT_EQ((*memory)[0], 0);
}
