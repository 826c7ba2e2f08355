// The palette editor's engine: the 256 ULAplus colours, the status texts,
// where clicks land, the picture, and the exported BASIC line, which the
// real 48K ROM runs to program the same palette through the ULAplus ports
// and which zmakebas tokenises as the ROM stores it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "basic/spectrum48.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/devices.h"
#include "core/hardware_options.h"
#include "core/machine.h"
#include "core/ports.h"
#include "core/render.h"
#include "core/testdata.h"
#include "graphics/ula_palette.h"
#include "platform/file_io.h"

namespace talvoc::graphics {
namespace {

namespace fs = std::filesystem;

TEST(UlaPalette, AvailableColoursAndTheirTexts) {
  struct Case {
    int index;
    uint32_t colour;
  };
  for (const Case& c : {Case{0, 0x000000}, Case{1, 111}, Case{2, 144}, Case{3, 255}, Case{255, 0xFFFFFF},
                        Case{28, 0xFF0000}, Case{224, 0x00FF00}, Case{122, 0xDA6F90}}) {
    EXPECT_EQ(AvailableColour(c.index), c.colour) << c.index;
  }
  // Every colour is found again at its own byte, whatever its fourth byte.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(FindColour(AvailableColour(i) | 0xFF000000u), i);
  EXPECT_EQ(FindColour(0x010101), 256);
  EXPECT_EQ(ColourText(122), "RGB:632");
  EXPECT_EQ(ColourText(255), "RGB:773");
  EXPECT_EQ(ColourText(0), "RGB:000");
}

TEST(UlaPalette, ClicksLandOnEntriesColoursOrNothing) {
  struct Case {
    int x, y;
    PaletteHit::Kind what;
    int index;
  };
  for (const Case& c : {
           Case{310, 5, PaletteHit::Colour, 0}, Case{557, 255, PaletteHit::Colour, 255},
           Case{320, 17, PaletteHit::Colour, 17}, Case{100, 40, PaletteHit::Entry, 11},
           Case{0, 0, PaletteHit::Entry, 0}, Case{255, 255, PaletteHit::Entry, 63},
           Case{300, 5, PaletteHit::Nothing, 0}, Case{303, 5, PaletteHit::Nothing, 0},  // left of the colours
           Case{256, 5, PaletteHit::Nothing, 0}, Case{280, 100, PaletteHit::Nothing, 0},  // between the grids
           Case{310, 256, PaletteHit::Nothing, 0}, Case{100, 256, PaletteHit::Nothing, 0},  // below the last rows
           Case{-1, 5, PaletteHit::Nothing, 0}}) {
    const PaletteHit hit = HitPalette(c.x, c.y);
    EXPECT_EQ(hit.What, c.what) << c.x << "," << c.y;
    if (c.what != PaletteHit::Nothing) {
      EXPECT_EQ(hit.Index, c.index) << c.x << "," << c.y;
    }
  }
}

TEST(UlaPalette, StatusTexts) {
  EXPECT_EQ(ColourSetText(0, 0), "Palette Entry 0 set to color 0 (RGB:000).");
  EXPECT_EQ(ColourSetText(63, 122), "Palette Entry 63 set to color 122 (RGB:632).");
  struct Case {
    int entry, colour;
    const char* text;
  };
  for (const Case& c : {Case{11, 0, "11 > PAPER 3;  (RGB:000)"},
                        Case{58, 255, "58 > FLASH 1; BRIGHT 1; PAPER 2;  (RGB:773)"},
                        Case{20, 122, "20 > FLASH 0; BRIGHT 1; INK 4;  (RGB:632)"},
                        Case{40, 3, "40 > FLASH 1; BRIGHT 0; PAPER 0;  (RGB:003)"},
                        Case{7, 28, "7 > INK 7;  (RGB:700)"}, Case{48, 0, "48 > FLASH 1; BRIGHT 1; INK 0;  (RGB:000)"}}) {
    EXPECT_EQ(EntryText(c.entry, c.colour), c.text);
  }
}

TEST(UlaPalette, StartLineIsAWholeNumberFrom1To9999) {
  struct Case {
    const char* text;
    std::optional<int> line;
  };
  for (const Case& c : {Case{"9990", 9990}, Case{"1", 1}, Case{"9999", 9999}, Case{" 20 ", 20}, Case{"0", {}},
                        Case{"10000", {}}, Case{"", {}}, Case{"-5", {}}, Case{"12a", {}}, Case{"1.5", {}},
                        Case{"99999999999999999999", {}}}) {
    EXPECT_EQ(ParseStartLine(c.text), c.line) << c.text;
  }
}

TEST(UlaPalette, AllBlackPaletteExportsSixtyFourZeros) {
  std::array<uint32_t, 64> black{};
  std::string zeros = "0";
  for (int i = 1; i < 64; ++i) zeros += ",0";
  EXPECT_EQ(PaletteBasicLine(9990, black),
            "9990 RESTORE 9990: FOR F=0 TO 63: READ A: OUT 48955, F: OUT 65339, A: NEXT F: DATA " + zeros);
}

// The pixel at (x, y) counted from the top of the bottom-up picture.
uint32_t PixelAt(const platform::TFastDIB& dib, int x, int y) {
  const uint8_t* p = dib.ScanLine(dib.Height() - 1 - y) + 3 * x;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

TEST(UlaPalette, PictureShowsColoursEntriesOutlinesAndSelection) {
  std::array<uint32_t, 64> palette{};
  for (int e = 0; e < 64; ++e) palette[e] = AvailableColour(4 * e + 1) | 0xFF000000u;
  platform::TFastDIB dib;
  constexpr uint32_t face = 0xF0E0D0;
  DrawPalette(dib, palette, 9, face);
  ASSERT_EQ(dib.Width(), 558);
  ASSERT_EQ(dib.Height(), 260);
  for (int i : {0, 17, 122, 255}) EXPECT_EQ(PixelAt(dib, 308 + 16 * (i % 16), 8 + 16 * (i / 16)), AvailableColour(i)) << i;
  EXPECT_EQ(PixelAt(dib, 290, 100), face);
  for (int e : {0, 9, 20, 40, 50, 60}) {
    const int x = 2 + 32 * (e % 8), y = 1 + 32 * (e / 8);
    EXPECT_EQ(PixelAt(dib, x + 16, y + 16), AvailableColour(4 * e + 1)) << e;
    EXPECT_EQ(PixelAt(dib, x + 1, y + 16), GroupColour(e)) << e;   // left of the outline
    EXPECT_EQ(PixelAt(dib, x + 16, y), GroupColour(e)) << e;       // its top row
    // Only the selected entry's colour reaches the outline.
    EXPECT_EQ(PixelAt(dib, x + 2, y + 3), e == 9 ? AvailableColour(4 * e + 1) : face) << e;
  }
  EXPECT_EQ(GroupColour(15), 0xC0C0C0u);
  EXPECT_EQ(GroupColour(16), 0xFF0000u);
  EXPECT_EQ(GroupColour(47), 0x808080u);
  EXPECT_EQ(GroupColour(55), 0x000000u);
  EXPECT_EQ(GroupColour(56), 0x0000FFu);
  EXPECT_EQ(PixelAt(dib, 300, 100), 0u);  // the black frame round the colours
}

// A palette of 64 different bytes.
std::array<uint8_t, 64> EditedBytes() {
  std::array<uint8_t, 64> bytes{};
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>((i * 37 + 11) & 255);
  return bytes;
}

TEST(UlaPaletteRom, ExportedLineProgramsThePaletteWhenRun) {
  const auto rom = testing::LoadRom48();
  if (!rom) MISSING_TEST_INPUT() << "no 48K ROM image (48.rom)";
  testing::Spectrum48 zx(*rom);
  auto devices = std::make_unique<SpectrumDevices>();
  HardwareOptions options;  // ULAplus allowed
  Display display(options);
  SpectrumBus bus(devices.get(), nullptr, &display, &options);
  devices->Attach(zx.m);
  zx.m.SetIoBus(&bus);
  ASSERT_TRUE(zx.Boot());
  display.SetUlaPlusMode(zx.m, true);

  // The editor's palette: every entry given its byte as the editor does.
  Display edited(options);
  const std::array<uint8_t, 64> bytes = EditedBytes();
  for (int i = 0; i < 64; ++i) edited.SetUlaPlusColour(zx.m, i, bytes[i]);
  const std::string line = PaletteBasicLine(100, edited.UlaPlusPalette);

  // The ROM takes the line as typed, stores it and runs it.
  const size_t blank = line.find(' ');
  const std::string body = basic::StripHiddenNumbers(basic::TokeniseLine(basic::UnescapeSpectrumText(line.substr(blank))));
  ASSERT_TRUE(zx.EnterLine(line.substr(0, blank) + body));
  const std::string program = zx.Program();
  ASSERT_GT(program.size(), 4u);
  EXPECT_EQ(program[0] * 256 + program[1], 100);
  ASSERT_TRUE(zx.EnterLine(std::string(1, static_cast<char>(247)), 3000));  // RUN
  EXPECT_EQ(zx.m.Memory[testing::Spectrum48::ERR_NR], 255) << "the line ended with a report";
  EXPECT_EQ(display.UlaPlusColours, bytes);
  EXPECT_EQ(display.UlaPlusPalette, edited.UlaPlusPalette);
  EXPECT_EQ(display.UlaPlusMode, 1);

  // zmakebas tokenises the same line into the bytes the ROM stored.
  if (std::system("command -v zmakebas >/dev/null 2>&1") != 0) MISSING_TEST_INPUT() << "zmakebas is not installed";
  const fs::path dir = fs::temp_directory_path() / ("talvoc_palette_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "palette.bas") << line << "\n";
  const std::string command = "cd '" + dir.string() + "' && zmakebas -r -o out.raw palette.bas";
  const bool made = std::system(command.c_str()) == 0;
  const auto raw = platform::ReadWholeFile(dir / "out.raw");
  fs::remove_all(dir);
  ASSERT_TRUE(made && raw);
  EXPECT_EQ(std::string(raw->begin(), raw->end()), program);
}

}  // namespace
}  // namespace talvoc::graphics
