// Screen rendering against a naive per-pixel renderer, and the palettes.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/machine.h"
#include "core/render.h"

namespace talvoc {
namespace {

// The picture drawn pixel by pixel from the screen memory's definition: the
// display file address of pixel (x, y) is 010 y7 y6 y2 y1 y0 y5 y4 y3 x7..x3.
std::vector<uint8_t> ReferencePicture(const uint8_t* screen, int flash, int border, bool ulaPlus,
                                      bool fastMode) {
  std::vector<uint8_t> out(320 * 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t index;
      // The 256x192 picture sits at (32, 24) inside the 320x240 frame; everything outside it is
      // border. In 64-colour mode the border takes entries 8 to 15, the papers of the first colour
      // group, so border 3 becomes 11.
      if (x < 32 || x >= 288 || y < 24 || y >= 216) {
        index = static_cast<uint8_t>(ulaPlus ? border + 8 : border);
      } else {
        const int px = x - 32, py = y - 24;
        // The offset is relative to the start of the display file, so the leading 010 is absent.
        // For px 10, py 100: 800h + 400h + 80h + 1 = C81h.
        const int addr = ((py & 0xC0) << 5) | ((py & 7) << 8) | ((py & 0x38) << 2) | (px >> 3);
        const uint8_t attr = screen[6144 + (py / 8) * 32 + px / 8];
        const bool set = screen[addr] & (0x80 >> (px & 7));
        int ink = attr & 7, paper = (attr >> 3) & 7;
        if (ulaPlus) {
          // Here attribute bits 6 and 7 pick one of four groups of 16 entries, inks first and
          // papers 8 further on, so they neither flash nor brighten and the flash argument has no
          // effect.
          const int clut = (attr >> 6) * 16;
          index = static_cast<uint8_t>(set ? clut + ink : clut + 8 + paper);
        } else {
          // Swapping comes before BRIGHT is added, since BRIGHT applies to ink and paper alike:
          // C7h in the flashed phase shows a set pixel as 0 + 8 = 8.
          if ((attr & 0x80) && flash) std::swap(ink, paper);
          const int bright = (attr & 0x40) ? 8 : 0;
          index = static_cast<uint8_t>((set ? ink : paper) + bright);
        }
      }
      out[y * 320 + x] = index;
    }
  }
  // The fast mode mark is four pixels of colour 0 in the lower right border, drawn last so that
  // they cover the border colour.
  if (fastMode)
    for (auto [x, y] : {std::pair{300, 220}, {300, 221}, {300, 222}, {301, 221}}) out[y * 320 + x] = 0;
  return out;
}

std::vector<uint8_t> Picture(const Display& d) {
  std::vector<uint8_t> out(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) out[y * 320 + x] = d.DisplayDIB.ScanLine(y)[x];
  return out;
}

struct RenderFixture : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  Display display;
  void RandomScreen(uint8_t* screen, unsigned seed) {
    std::mt19937 rng(seed);
    // 6912 bytes are 6144 of pixels and 768 of attributes; a fixed seed gives the same screen on
    // every run.
    for (int i = 0; i < 6912; ++i) screen[i] = static_cast<uint8_t>(rng());
  }
};

TEST_F(RenderFixture, AgreesWithReferenceInBothFlashPhasesAnd64Colours) {
  for (unsigned seed : {1u, 2u, 3u}) {
    RandomScreen(m->Memory.data() + 0x4000, seed);
    m->SetBorder(static_cast<uint8_t>(seed + 2));
    for (int flash : {0, 1}) {
      m->CPU.FlashPhase = static_cast<uint8_t>(flash);
      // Set by hand so that the border is painted in each pass, whatever the previous pass left in
      // the flag.
      m->CPU.BorderChanged = 1;
      display.RenderScreen(*m);
      EXPECT_EQ(Picture(display), ReferencePicture(m->Memory.data() + 0x4000, flash, seed + 2, false, false))
          << "seed " << seed << " flash " << flash;
    }
    // The loop below does not set BorderChanged, so the switch itself must get the border
    // repainted: its index moves from seed + 2 to seed + 10.
    display.SetUlaPlusMode(*m, true);
    for (int flash : {0, 1}) {
      m->CPU.FlashPhase = static_cast<uint8_t>(flash);
      display.RenderScreen(*m);
      EXPECT_EQ(Picture(display), ReferencePicture(m->Memory.data() + 0x4000, flash, seed + 2, true, false))
          << "64 colours, seed " << seed << " flash " << flash;
    }
    display.SetUlaPlusMode(*m, false);
  }
}

TEST_F(RenderFixture, ShadowScreenAndFastModeMark) {
  RandomScreen(m->Bank(7), 9);
  m->CPU.ShadowScreen = 1;
  m->FastMode = 1;
  m->CPU.BorderChanged = 1;
  display.RenderScreen(*m);
  EXPECT_EQ(Picture(display), ReferencePicture(m->Bank(7), 0, 0, false, true));
  // Whoever ends fast mode marks the border, and the mark goes.
  m->FastMode = 0;
  m->CPU.BorderChanged = 1;
  display.RenderScreen(*m);
  EXPECT_EQ(display.DisplayDIB.ScanLine(221)[301], 0);  // black border anyway
  // On a border of 5 a mark left behind would show as 0 at (301, 221), one of its four pixels.
  m->SetBorder(5);
  display.RenderScreen(*m);
  EXPECT_EQ(display.DisplayDIB.ScanLine(221)[301], 5);
}

TEST_F(RenderFixture, BorderRepaintedOnlyWhenItChanges) {
  m->SetBorder(1);
  display.RenderScreen(*m);
  display.DisplayDIB.ScanLine(0)[0] = 9;  // a mark the next picture keeps
  // Setting the colour it already has must leave the flag clear, or the next render would paint
  // over the planted 9.
  m->SetBorder(1);
  EXPECT_FALSE(m->CPU.BorderChanged);
  display.RenderScreen(*m);
  EXPECT_EQ(display.DisplayDIB.ScanLine(0)[0], 9);
  m->SetBorder(2);
  display.RenderScreen(*m);
  int border = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      if ((x < 32 || x >= 288 || y < 24 || y >= 216) && display.DisplayDIB.ScanLine(y)[x] == 2) ++border;
  // 76800 - 49152 = 27648 pixels, the planted one included.
  EXPECT_EQ(border, 320 * 240 - 256 * 192);
}

TEST_F(RenderFixture, AttributeExamples) {
  uint8_t* scr = m->Memory.data() + 0x4000;
  scr[0] = 0xF0;
  scr[6144] = 0x38;  // paper 7, ink 0
  scr[1] = 0xFF;
  scr[6145] = 0x87;  // FLASH, paper 0, ink 7
  scr[2] = 0xFF;
  scr[6146] = 0xC7;  // the same in BRIGHT
  display.RenderScreen(*m);
  // The first pixel of the picture. The pointer is read again after later renders, so the display
  // has to keep its pixel buffer in place.
  const uint8_t* row = display.DisplayDIB.ScanLine(24) + 32;
  EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{0, 0, 0, 0, 7, 7, 7, 7}));
  EXPECT_EQ(row[8], 7);
  EXPECT_EQ(row[16], 15);
  m->CPU.FlashPhase = 1;
  display.RenderScreen(*m);
  EXPECT_EQ(row[8], 0);
  EXPECT_EQ(row[16], 8);
  // 64 colours: C0h gives ink 48 and paper 56; border 3 gives 11.
  scr[3] = 0x0F;
  scr[6147] = 0xC0;
  m->SetBorder(3);
  display.SetUlaPlusMode(*m, true);
  display.RenderScreen(*m);
  // FlashPhase is still 1 and attribute bit 7 is set, yet nothing is swapped: the clear left half
  // of 0Fh shows paper, the set right half ink.
  EXPECT_EQ(row[24], 56);
  EXPECT_EQ(row[31], 48);
  EXPECT_EQ(display.DisplayDIB.ScanLine(0)[0], 11);
}

TEST(Palette, UlaPlusColoursAndTables) {
  auto m = std::make_unique<Machine>();
  Display d;
  EXPECT_EQ(Display::UlaPlusLevel(0), 0);
  EXPECT_EQ(Display::UlaPlusLevel(3), 111);
  EXPECT_EQ(Display::UlaPlusLevel(7), 255);
  d.SetUlaPlusColour(*m, 0, 0x1C);  // red 7, green 0, blue 0
  EXPECT_EQ(d.UlaPlusPalette[0], platform::Rgb(255, 0, 0));
  d.SetUlaPlusColour(*m, 1, 0x01);  // blue 01 widens to 011
  EXPECT_EQ(d.UlaPlusPalette[1], platform::Rgb(0, 0, 111));
  // The colour table follows the mode; the 15/16-bit forms follow the table.
  EXPECT_EQ(d.DisplayDIB.Colors()[0], d.Palette[0]);
  d.SetUlaPlusMode(*m, true);
  EXPECT_EQ(d.DisplayDIB.Colors()[0], platform::Rgb(255, 0, 0));
  // Full red is the top five bits of 5-6-5 (F800h), and bits 10 to 14 of 5-5-5 (7C00h).
  EXPECT_EQ(d.Palette16[0], 0xF800);
  EXPECT_EQ(d.Palette15[0], 0x7C00);
  // Cleared first, so that the flag found set below can only come from leaving the mode.
  m->CPU.BorderChanged = 0;
  d.SetUlaPlusMode(*m, false);
  EXPECT_EQ(d.DisplayDIB.Colors()[0], d.Palette[0]);
  EXPECT_TRUE(m->CPU.BorderChanged);
  EXPECT_EQ(d.UlaPlusPalette[0], platform::Rgb(255, 0, 0));  // entries stay
}

TEST(Palette, SetPaletteReadsOnlyTheColoursGiven) {
  Display d;
  const uint32_t before = d.Palette[5];
  // TBgr lists blue, green, red, so {1, 2, 3} becomes Rgb(3, 2, 1). Entries past the two given
  // must keep their colours.
  const TBgr two[2] = {{1, 2, 3}, {4, 5, 6}};
  d.SetPalette(two);
  EXPECT_EQ(d.Palette[0], platform::Rgb(3, 2, 1));
  EXPECT_EQ(d.Palette[1], platform::Rgb(6, 5, 4));
  EXPECT_EQ(d.Palette[5], before);
  EXPECT_EQ(d.DisplayDIB.Colors()[1], platform::Rgb(6, 5, 4));
}

TEST(Palette, OptionOffDrawsSixteenColours) {
  auto m = std::make_unique<Machine>();
  bool opt = true;
  // The display keeps the pointer and looks at the option again later, so opt has to outlive d.
  Display d(&opt);
  d.SetUlaPlusMode(*m, true);
  EXPECT_TRUE(d.SixtyFourColours());
  // No mode call follows: the next render alone has to drop to border index 3 instead of 11 and
  // put the 16-colour table back.
  opt = false;
  m->SetBorder(3);
  d.RenderScreen(*m);
  EXPECT_EQ(d.DisplayDIB.ScanLine(0)[0], 3);
  EXPECT_EQ(d.DisplayDIB.Colors()[3], d.Palette[3]);
}

}  // namespace
}  // namespace talvoc
