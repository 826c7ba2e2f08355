// BASIC programs run by the ROM drive the ZX Printer and the console device:
// COPY puts the screen's pixels on the paper, LPRINT the characters of the
// ROM's character set, and a program writes a console line with OUT and
// reads typed text back with IN.
#include <gtest/gtest.h>

#include "booted_spectrum.h"
#include "core/luts.h"

using namespace talvoc;
using testing_rom::PutProgram;

namespace {

// The last `rows` paper rows before the blank row the ROM feeds at the end.
std::vector<uint8_t> PrintedRows(const ZXPrinter& p, size_t rows) {
  const auto& paper = p.Paper;
  if (paper.size() < (rows + 1) * 256) return {};
  const size_t top = paper.size() - 256 - rows * 256;
  return std::vector<uint8_t>(paper.begin() + top, paper.begin() + top + rows * 256);
}

// One paper row of dots from 32 bytes of pixels.
void AppendDots(std::vector<uint8_t>& dots, const uint8_t* bytes) {
  for (int x = 0; x < 256; ++x) dots.push_back((bytes[x / 8] >> (7 - x % 8)) & 1);
}

}  // namespace

TEST(RomPrinterBasic, CopyPutsTheScreenOnThePaper) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  ZXPrinter& printer = zx->Zx().Devices->Printer;
  printer.Attached = true;
  ASSERT_TRUE(zx->RunDirectCommand(
      "PRINT AT 3,2;\"PAPER\": FOR i=0 TO 175 STEP 7: PLOT 0,i: DRAW 255,175-i: NEXT i: CIRCLE 128,88,60"));
  for (bool fast : {true, false, false, true}) {  // each way after either
    printer.FastPrinting = fast;
    printer.ResetPaper(false);
    ASSERT_TRUE(zx->RunDirectCommand("COPY", 6000));
    // The ROM copies the upper 22 character lines, pixel row by pixel row.
    std::vector<uint8_t> screen;
    for (int r = 0; r < 176; ++r) AppendDots(screen, &zx->M().Memory[0x4000 + LineOffsets[r]]);
    const auto paper = PrintedRows(printer, 176);
    ASSERT_EQ(paper.size(), screen.size()) << "fast " << fast;
    int differing = 0;
    for (size_t i = 0; i < paper.size(); ++i) differing += paper[i] != screen[i];
    EXPECT_EQ(differing, 0) << "fast " << fast;
    EXPECT_GT(std::count(paper.begin(), paper.end(), 1), 2000);
  }
}

TEST(RomPrinterBasic, LprintPrintsTheRomCharacters) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  ZXPrinter& printer = zx->Zx().Devices->Printer;
  printer.Attached = true;
  const std::string text = "LPRINT 42 ok!";
  for (bool fast : {false, true}) {
    printer.FastPrinting = fast;
    printer.ResetPaper(false);
    ASSERT_TRUE(zx->RunDirectCommand("LPRINT \"" + text + "\"", 3000));
    std::vector<uint8_t> expected;
    for (int r = 0; r < 8; ++r) {
      uint8_t row[32] = {};
      for (size_t c = 0; c < text.size(); ++c) row[c] = zx->M().Memory[0x3D00 + (text[c] - 32) * 8 + r];
      AppendDots(expected, row);
    }
    EXPECT_EQ(PrintedRows(printer, 8), expected) << "fast " << fast;
  }
}

TEST(RomConsoleBasic, ProgramWritesALineAndReadsTypedTextBack) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  ConsoleDevice& console = zx->Zx().Devices->Console;
  PutProgram(zx->M(), {"10 LET a$=\"  HELLO WORLD \": OUT 1259,0",
                       "20 FOR i=1 TO LEN a$: OUT 1515,CODE a$(i): NEXT i",
                       "30 OUT 1259,255: OUT 1515,65"});
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  ASSERT_EQ(console.Log.size(), 1u);
  EXPECT_EQ(console.Log[0], "HELLO WORLD");  // trimmed
  EXPECT_EQ(console.InputText, "  HELLO WORLD ");  // the closed line took no more

  // The user types into the box; the program reads it character by character.
  console.ClearInput();
  console.SetInputText("SPECTRUM");
  ASSERT_TRUE(zx->RunDirectCommand(
      "LET b$=\"\": FOR i=0 TO 7: OUT 1259,i: LET b$=b$+CHR$ IN 1515: NEXT i: PRINT b$"));
  EXPECT_EQ(zx->ScreenRow(0), "SPECTRUM");

  // With the line closed there is nothing to read.
  ASSERT_TRUE(zx->RunDirectCommand("OUT 1259,255: PRINT IN 1515"));
  EXPECT_EQ(zx->ScreenRow(1), "255");
}
