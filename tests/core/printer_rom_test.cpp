// The ROM's own COPY and LPRINT drive the ZX Printer: dot by dot through the
// encoder handshake and through the whole-row path, both must put the same
// pixels onto the paper.
#include <gtest/gtest.h>

#include <random>

#include "rom_machine.h"

using namespace talvoc;
using namespace talvoc::testing;

namespace {

class RomPrinting : public RomMachine {
 protected:
  std::mt19937 rng{7};

  void SetUp() override {
    Boot();
    dev.Printer.Attached = true;
  }

  // The printed rows, which are followed by one fed blank row. (A paper
  // cleared while the stylus returns starts with one more blank row.)
  std::vector<uint8_t> PrintedRows(size_t rows) {
    const auto& paper = dev.Printer.Paper;
    EXPECT_GE(paper.size(), (rows + 1) * 256);
    EXPECT_LE(paper.size(), (rows + 2) * 256);
    if (paper.size() < (rows + 1) * 256) return {};
    const size_t top = paper.size() - 256 - rows * 256;
    return std::vector<uint8_t>(paper.begin() + top, paper.begin() + top + rows * 256);
  }

  // Pixels as paper dots: row r of the picture, dot x = bit 7 - x % 8 of
  // byte x / 8 of that row.
  static std::vector<uint8_t> Dots(const uint8_t* memory, const std::vector<uint16_t>& rowAddresses) {
    std::vector<uint8_t> dots;
    for (uint16_t a : rowAddresses)
      for (int x = 0; x < 256; ++x) dots.push_back((memory[a + x / 8] >> (7 - x % 8)) & 1);
    return dots;
  }

  static int FirstDifferingRow(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) return static_cast<int>(i / 256);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()) / 256);
  }
};

}  // namespace

TEST_F(RomPrinting, CopyPrintsTheScreenEitherWay) {
  // Each way after the other: the state one COPY leaves (motor stopped
  // during the stylus's return, or after a whole-row print) must not shift
  // the next.
  std::vector<uint16_t> rows;
  for (int r = 0; r < 176; ++r)
    rows.push_back(static_cast<uint16_t>(0x4000 + ((r & 0xC0) << 5) + ((r & 7) << 8) + ((r & 0x38) << 2)));
  for (bool fast : {true, false, false, true, false}) {
    for (int a = 0x4000; a < 0x5800; ++a) m.Memory[a] = static_cast<uint8_t>(rng());
    m.Memory[rows.back() + 31] |= 1;  // the very last dot, sent just before the motor stops
    dev.Printer.FastPrinting = fast;
    dev.Printer.ResetPaper(false);
    CallRom(0x0EAC, 400);  // COPY
    EXPECT_EQ(FirstDifferingRow(PrintedRows(176), Dots(m.Memory.data(), rows)), -1) << "fast " << fast;
  }
}

TEST_F(RomPrinting, PrinterBufferPrintsEitherWay) {
  std::vector<uint16_t> rows;
  for (int r = 0; r < 8; ++r) rows.push_back(static_cast<uint16_t>(0x5B00 + 32 * r));
  for (bool fast : {false, true}) {
    for (int a = 0x5B00; a < 0x5C00; ++a) m.Memory[a] = static_cast<uint8_t>(rng());
    m.Memory[0x5BFF] |= 1;  // the very last dot, sent just before the motor stops
    const auto expected = Dots(m.Memory.data(), rows);
    dev.Printer.FastPrinting = fast;
    dev.Printer.ResetPaper(false);
    CallRom(0x0ECD, 100);  // COPY-BUFF, as LPRINT's line end does; it clears the buffer
    EXPECT_EQ(FirstDifferingRow(PrintedRows(8), expected), -1) << "fast " << fast;
  }
}

TEST_F(RomPrinting, NoPrinterWhileItsWindowIsHidden) {
  dev.Printer.Attached = false;
  for (int a = 0x4000; a < 0x5800; ++a) m.Memory[a] = 0xFF;
  dev.Printer.ResetPaper(false);
  CallRom(0x0EAC, 50);
  EXPECT_TRUE(dev.Printer.PaperEmpty());
}
