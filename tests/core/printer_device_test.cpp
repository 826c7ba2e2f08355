// The ZX Printer device: port FBh, the encoder, sweeps, the fast path, the
// screen copies, the paper file and the paper pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/machine.h"
#include "core/printer.h"
#include "platform/file_io.h"

using namespace talvoc;
using platform::Rgb;
namespace fs = std::filesystem;

namespace {

std::array<uint32_t, 16> TestPalette() {
  std::array<uint32_t, 16> p{};
  for (int i = 0; i < 16; ++i) p[i] = Rgb(static_cast<uint8_t>(i * 10), 1, 2);
  return p;
}

// Runs the printer for n T-states, one hook call per 4 T-states as the frame
// loop would (the hook only runs once the count has reached the step).
void Advance(ZXPrinter& p, int t) {
  for (int i = 0; i < t; i += 4) {
    p.PrinterTStates() += 4;
    if (p.PrinterTStates() >= p.PrinterStepTStates) p.PrinterTick();
  }
}

class PaperFolder : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("talvoc_printer_" + std::to_string(::getpid()));
  fs::path file = dir / "Printer.bin";
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void WriteBytes(size_t n, uint8_t fill) {
    std::vector<uint8_t> b(n, fill);
    ASSERT_TRUE(platform::WriteFileAtomic(file, b));
  }
};

}  // namespace

TEST(PrinterDevice, StatusBits) {
  ZXPrinter p;
  EXPECT_EQ(p.PrinterStatus(), 0xC0);  // not attached, stylus on the paper
  p.Attached = true;
  EXPECT_EQ(p.PrinterStatus(), 0x80);
  p.EncoderPhase = 1;
  p.StylusPos = 257;
  EXPECT_EQ(p.PrinterStatus(), 0x01);
}

TEST(PrinterDevice, MotorStartsTheEncoderAFullStepLater) {
  Machine m;
  ZXPrinter p;
  p.PrinterTStates() = 1000;  // grown while the motor was off
  p.PrinterWrite(m, 0x00);    // motor on, stylus off
  EXPECT_EQ(p.MotorOn, 1);
  std::string phases;
  for (int t = 4; t <= 256; t += 4) {
    Advance(p, 4);
    if (t % 32 == 0) phases += static_cast<char>('0' + p.EncoderPhase);
  }
  EXPECT_EQ(phases, "10011001");  // changes at 64, 128, 192, 256

  p.PrinterWrite(m, 0x04);  // motor off: the encoder stands still
  EXPECT_EQ(p.MotorOn, 0);
  const int phase = p.EncoderPhase;
  Advance(p, 1000);
  EXPECT_EQ(p.EncoderPhase, phase);
}

TEST(PrinterDevice, ASweepPrintsDotsAndFeedsARow) {
  Machine m;
  ZXPrinter p;
  p.PrinterWrite(m, 0x80);  // motor on, stylus on: every position marks
  // From a standstill the stylus waits at the left edge (position 0); each
  // step moves it on and marks the dot before it; the row is fed when the
  // stylus reaches 256.
  Advance(p, 128 * 256);
  EXPECT_EQ(p.Rows(), 2u);
  EXPECT_EQ(p.RowStart, 0);  // still sweeping the first row
  EXPECT_EQ(p.PrinterStatus() & 0x80, 0x80);
  Advance(p, 128);
  EXPECT_EQ(p.PrinterStatus() & 0x80, 0);  // off the paper: the return
  Advance(p, 128 * 128);  // at 385 printing moves on to the fed row
  EXPECT_EQ(p.StylusPos, 0);
  EXPECT_EQ(p.RowStart, 256);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(p.Paper[x], 1) << x;
  EXPECT_TRUE(p.TakePaperChanged());
}

TEST(PrinterDevice, ADotAtSweepPositionZeroIsDropped) {
  Machine m;
  ZXPrinter p;
  p.NewPaperRow();  // the row being printed is the last row of the paper
  p.StylusPos = 0;
  p.StylusOn = true;
  p.MotorOn = 1;
  p.EncoderPhase = 0;
  p.PrinterTStates() = 64;
  p.PrinterTick();
  EXPECT_EQ(p.Paper.size(), 512u);  // nothing written past the paper
  EXPECT_TRUE(p.PaperEmpty());
  EXPECT_EQ(p.StylusPos, 1);
}

TEST(PrinterDevice, StoppingTheMotorKeepsTheLastDot) {
  Machine m;
  ZXPrinter p;
  p.PrinterWrite(m, 0x00);
  Advance(p, 64 + 128 * 10);  // the stylus is over the paper
  const int pos = p.StylusPos;
  p.PrinterWrite(m, 0x80);    // a dot ...
  p.PrinterWrite(m, 0x04);    // ... and the motor stops before the next step
  EXPECT_EQ(p.Paper[pos - 1], 1);
  EXPECT_EQ(std::count(p.Paper.begin(), p.Paper.end(), 1), 1);
}

TEST(PrinterDevice, ClearingThePaperMidSweepKeepsPrintingOnThePaper) {
  Machine m;
  ZXPrinter p;
  p.PrinterWrite(m, 0x80);
  Advance(p, 128 * 300);  // into the stylus's return, a row fed
  p.ResetPaper(false);    // the user clears the paper: one row, RowStart 0
  Advance(p, 128 * 400);  // the return ends and a new sweep prints
  ASSERT_EQ(p.Paper.size() % 256, 0u);
  EXPECT_LT(static_cast<size_t>(p.RowStart), p.Paper.size());
  EXPECT_FALSE(p.PaperEmpty());
}

TEST(PrinterDevice, FastPathPrintsTheRowAndEndsTheRomLoops) {
  Machine m;
  ZXPrinter p;
  for (int i = 0; i < 32; ++i) m.Memory[0x5B00 + i] = static_cast<uint8_t>(0x80 >> (i % 8));
  m.CPU.PC = ZXPrinter::CopyLineOut;
  m.CPU.HL = 0x5B01;  // one past the byte being printed
  m.CPU.C = 32;
  m.CPU.B = 8;
  p.PrinterWrite(m, 0x80);
  EXPECT_EQ(m.CPU.HL, 0x5B20);
  EXPECT_EQ(m.CPU.B, 1);
  EXPECT_EQ(m.CPU.C, 1);
  EXPECT_EQ(p.Rows(), 2u);
  EXPECT_EQ(p.RowStart, 256);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(p.Paper[x], (x % 8 == x / 8 % 8) ? 1 : 0) << x;

  p.FastPrinting = false;  // the same OUT then only drives the motor and stylus
  m.CPU.PC = ZXPrinter::CopyLineOut;
  m.CPU.C = 32;
  p.PrinterWrite(m, 0x80);
  EXPECT_EQ(m.CPU.C, 32);
  EXPECT_TRUE(p.StylusOn);
}

TEST(PrinterDevice, ScreenCopies) {
  std::vector<uint8_t> screen(6912, 0);
  screen[0] = 0x81;       // top row, first byte
  screen[6144] = 0x47;    // its attribute: BRIGHT, paper 0, ink 7
  ZXPrinter bw;
  bw.CopyScreenBW(screen.data());
  EXPECT_EQ(bw.Rows(), 194u);  // the first blank row, 192 printed rows, one more
  EXPECT_EQ(bw.Paper[0], 1);
  EXPECT_EQ(bw.Paper[7], 1);
  EXPECT_EQ(bw.Paper[1], 0);

  ZXPrinter colour;
  colour.CopyScreenColour(screen.data());
  EXPECT_EQ(colour.Rows(), 194u);
  EXPECT_EQ(colour.Paper[0], 16 + 7 + 8);  // ink, bright
  EXPECT_EQ(colour.Paper[1], 16 + 0 + 8);  // paper, bright
  EXPECT_EQ(colour.Paper[256 + 8], 16);    // row 1's second byte: attribute 0
}

TEST(PrinterDevice, FeedOnEmptyPaperGivesTwoRows) {
  ZXPrinter p;
  p.NewPaperRow();
  EXPECT_EQ(p.Rows(), 2u);
  EXPECT_TRUE(p.PaperEmpty());
}

TEST_F(PaperFolder, PaperSurvivesARestart) {
  ZXPrinter p;
  p.SetPaperFile(file);
  p.SetDot(5);
  p.NewPaperRow();
  p.SetDot(9);
  ASSERT_TRUE(p.SavePaperFile());
  ASSERT_EQ(fs::file_size(file), 512u);

  ZXPrinter again;
  again.SetPaperFile(file);
  again.ResetPaper(true);
  EXPECT_EQ(again.Paper, p.Paper);
  EXPECT_EQ(again.RowStart, 256);  // printing continues on the last row
}

TEST_F(PaperFolder, PaperFileOddSizes) {
  struct Case { size_t bytes; size_t rows; int rowStart; };
  const Case cases[] = {{0, 1, 0}, {100, 1, 0}, {255, 1, 0}, {256, 1, 0}, {300, 2, 256}, {1024, 4, 768}};
  for (const Case& c : cases) {
    WriteBytes(c.bytes, 1);
    ZXPrinter p;
    p.SetPaperFile(file);
    p.ResetPaper(true);
    EXPECT_EQ(p.Rows(), c.rows) << c.bytes;
    EXPECT_EQ(p.RowStart, c.rowStart) << c.bytes;
    if (c.bytes >= 256) {
      EXPECT_EQ(p.Paper[c.bytes - 1], 1) << c.bytes;          // the file's bytes are kept
      EXPECT_EQ(p.Paper.back(), c.bytes % 256 ? 0 : 1) << c.bytes;  // padding is blank
    } else {
      EXPECT_TRUE(p.PaperEmpty()) << c.bytes;
    }
  }
}

TEST_F(PaperFolder, SavingOffDeletesTheFileAndLoadsNothing) {
  WriteBytes(512, 1);
  ZXPrinter p;
  p.SetPaperFile(file);
  p.SavePrinting = false;
  p.ResetPaper(true);
  EXPECT_EQ(p.Rows(), 1u);
  EXPECT_TRUE(p.SavePaperFile());
  EXPECT_FALSE(fs::exists(file));

  p.SavePrinting = true;  // saving on replaces the file whole, no temp file left
  WriteBytes(4096, 1);
  ASSERT_TRUE(p.SavePaperFile());
  EXPECT_EQ(fs::file_size(file), 256u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A paper file that cannot be read (here: just over the read limit) is
// kept through a start and an exit, until the user clears the paper.
TEST_F(PaperFolder, UnreadablePaperFileIsKept) {
  const std::uintmax_t size = (64u << 20) + 1024;
  { std::ofstream(file, std::ios::binary).put(1); }
  fs::resize_file(file, size);
  ZXPrinter p;
  p.SetPaperFile(file);
  p.ResetPaper(true);
  EXPECT_EQ(p.Rows(), 1u);
  EXPECT_EQ(p.PaperFileUnread(), "the file is too large");
  p.SetDot(3);  // printing goes on, on blank paper
  EXPECT_TRUE(p.SavePaperFile());
  EXPECT_EQ(fs::file_size(file), size);

  p.ResetPaper(false);  // the user clears the paper
  EXPECT_EQ(p.PaperFileUnread(), "");
  ASSERT_TRUE(p.SavePaperFile());
  EXPECT_EQ(fs::file_size(file), 256u);
}

TEST(PrinterDevice, PaintPaperDrawsTheView) {
  const auto palette = TestPalette();
  ZXPrinter p;
  p.SetDot(0);
  p.NewPaperRow();
  p.Paper[256 + 10] = 16 + 3;
  p.Paper[256 + 11] = 5;           // 2-15: no dot
  p.Paper[256 + 12] = 40;          // from elsewhere: wraps round the colours
  platform::TFastDIB view(320, 100, 32);
  p.PaintPaper(view, 0, palette);
  // Two rows hang at the bottom above one spare line.
  EXPECT_EQ(view.Pixel(32, 97), Rgb(0, 0, 0));
  EXPECT_EQ(view.Pixel(42, 98), palette[3]);
  EXPECT_EQ(view.Pixel(43, 98), Rgb(192, 192, 192));
  EXPECT_EQ(view.Pixel(44, 98), palette[(40 - 16) & 15]);
  EXPECT_EQ(view.Pixel(0, 0), Rgb(128, 128, 128));  // shading at the top
  EXPECT_EQ(view.Pixel(0, 64), Rgb(192, 192, 192));
  EXPECT_EQ(view.Pixel(0, 99), Rgb(192, 192, 192));

  // Paper longer than the view: rows from the scroll position.
  for (int i = 0; i < 200; ++i) p.NewPaperRow();
  p.Paper[150 * 256 + 1] = 1;
  p.PaintPaper(view, 150, palette);
  EXPECT_EQ(view.Pixel(33, 0), Rgb(0, 0, 0));
  p.PaintPaper(view, 100000, palette);  // a scroll position past the end draws what is there
}

TEST(PrinterDevice, PreviewBitmapAndPicture) {
  const auto palette = TestPalette();
  ZXPrinter p;
  p.Paper[3] = 1;
  p.Paper[4] = 7;
  p.Paper[5] = 16 + 9;
  const auto dib = p.GetPaperBitmap(palette);
  ASSERT_EQ(dib.Width(), 256);
  ASSERT_EQ(dib.Height(), 2);
  EXPECT_EQ(dib.Bpp(), 8);
  EXPECT_EQ(dib.Pixel(3, 0), 1u);
  EXPECT_EQ(dib.Pixel(4, 0), 0u);
  EXPECT_EQ(dib.ColorAt(4, 0), Rgb(255, 255, 255));
  EXPECT_EQ(dib.ColorAt(3, 0), Rgb(0, 0, 0));
  EXPECT_EQ(dib.ColorAt(5, 0), palette[9]);

  const auto pic = p.PaperPicture(palette);
  EXPECT_EQ(pic.Width(), 320);
  EXPECT_EQ(pic.Height(), 1);
  EXPECT_EQ(pic.Pixel(35, 0), Rgb(0, 0, 0));
  EXPECT_EQ(pic.Pixel(36, 0), Rgb(192, 192, 192));
}

TEST(PrinterDevice, ViewHearsOfChangesOnce) {
  struct CountingView : PaperView {
    int calls = 0;
    void PaperChanged() override { ++calls; }
  } view;
  ZXPrinter p;
  p.TakePaperChanged();
  p.SetView(&view);
  p.NewPaperRow();
  p.NewPaperRow();
  EXPECT_EQ(view.calls, 1);  // dirty until the view takes it
  EXPECT_TRUE(p.TakePaperChanged());
  EXPECT_FALSE(p.TakePaperChanged());
  p.NewPaperRow();
  EXPECT_EQ(view.calls, 2);
}
