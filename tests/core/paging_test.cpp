// 128K paging: the 7FFDh latch, ROM selection, banks, the RAM-disk catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/machine.h"

namespace talvoc {
namespace {

// A machine with marked stand-in ROMs: the 48K image is all 48h, ROM 0 all
// 00h but for its paging routines at 006Bh (55h), ROM 1 all 01h.
std::unique_ptr<Machine> PagingMachine() {
  auto m = std::make_unique<Machine>();
  m->Rom48Image.fill(0x48);
  for (int i = 0; i < 0x4000; ++i) m->Plus2Rom[i] = (i >= 0x6B && i < 0xC3) ? 0x55 : 0x00;
  for (int i = 0x4000; i < 0x8000; ++i) m->Plus2Rom[i] = 0x01;
  m->Rom128Loaded = 1;
  m->PageROM(false);
  m->ResetRom128Page();
  return m;
}

TEST(Paging, SelectsRomAndBankAndLocks) {
  auto m = PagingMachine();
  m->Memory[0xC000] = 0xB0;  // bank 0's contents
  m->Write7FFD(0x13);        // ROM 1 (48K BASIC: the machine's own), bank 3
  EXPECT_EQ(m->Memory[0], 0x48);
  EXPECT_EQ(m->CPU.RamBank, 3);
  EXPECT_EQ(m->Bank(0)[0], 0xB0);
  EXPECT_EQ(m->Last7FFD, 0x13);
  m->Memory[0xC000] = 0xB3;
  m->Write7FFD(0x23);  // ROM 0, bank 3 again, and lock
  EXPECT_EQ(m->Memory[0], 0x00);
  EXPECT_EQ(m->Memory[0xC000], 0xB3);
  EXPECT_TRUE(m->CPU.PagingLocked);
  m->Write7FFD(0x10);  // ignored while locked
  EXPECT_EQ(m->CPU.RamBank, 3);
  EXPECT_EQ(m->Memory[0], 0x00);
  EXPECT_EQ(m->Last7FFD, 0x23);
  m->ResetMachine();
  EXPECT_FALSE(m->CPU.PagingLocked);
  EXPECT_EQ(m->Memory[0], 0x48);
}

TEST(Paging, IgnoredWithout128kRom) {
  auto m = PagingMachine();
  m->Rom128Loaded = 0;
  m->Write7FFD(0x17);
  EXPECT_EQ(m->Memory[0], 0x48);
  EXPECT_EQ(m->CPU.RamBank, 0);
}

TEST(Paging, BasicOut32765ZeroReturnsTo48kRomLeavingBanks) {
  auto m = PagingMachine();
  m->Write7FFD(0x04);
  m->CPU.PC = 0x1E7E;  // the OUT inside the ROM's OUT statement
  m->Write7FFD(0x00);
  EXPECT_EQ(m->Memory[0], 0x48);
  EXPECT_EQ(m->CPU.RamBank, 4);
  EXPECT_EQ(m->Last7FFD, 0x04);
  // The same value from elsewhere is an ordinary paging write.
  m->CPU.PC = 0x8000;
  m->Write7FFD(0x00);
  EXPECT_EQ(m->Memory[0], 0x00);
  EXPECT_EQ(m->CPU.RamBank, 0);
}

// A program's own paging changes no RAM below C000h: 5B00h-5BFFh (the
// printer buffer, where programs keep code) is one RAM whatever ROM and bank
// it selects. ROM 1 is the machine's own patched 48K ROM, ROM 0 the pair's.
TEST(Paging, AProgramsPagingKeepsOneRamAt5B00) {
  auto m = PagingMachine();
  for (int i = 0; i < 0x100; ++i) m->Memory[0x5B00 + i] = static_cast<uint8_t>(i ^ 0xA5);
  const std::vector<uint8_t> page(m->Memory.begin() + 0x5B00, m->Memory.begin() + 0x5C00);
  m->CPU.PC = 0x5BA3;  // after an OUT (C),A at 5BA1h
  struct Case {
    uint8_t value;
    uint8_t rom;  // the first byte of the ROM paged in
  };
  for (Case c : {Case{0x11, 0x48}, {0x03, 0x00}, {0x17, 0x48}, {0x00, 0x00}, {0x10, 0x48}}) {
    SCOPED_TRACE(static_cast<int>(c.value));
    m->Write7FFD(c.value);
    EXPECT_EQ(m->Memory[0], c.rom);
    EXPECT_EQ(m->CPU.RamBank, c.value & 7);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), m->Memory.begin() + 0x5B00));
  }
}

// A 128K statement borrows the page: ROM 0 finds its paging routines and
// system variables there as its start-up (or its last statement) left them,
// calls the pair's own ROM 1 through the latch, and when the 48K ROM comes
// back the program finds its bytes as it left them.
TEST(Paging, A128kStatementBorrowsThePageAndGivesItBack) {
  auto m = PagingMachine();
  m->Memory[0x5B00] = 0xC9;  // a program's code in the printer buffer
  m->Memory[0x5B5C] = 0x7E;  // a printed row
  m->Rom1Selected = 0;
  m->BorrowRom128Page();
  m->PageROM(true);
  EXPECT_EQ(m->Memory[0x5B00], 0x55) << "the paging routines";
  EXPECT_EQ(m->Memory[0x5B57], 0x55);
  EXPECT_EQ(m->Memory[0x5B5C], 0x00) << "BANKM";
  EXPECT_EQ(m->Memory[0x5B5D], 0xCF) << "RAMRST";
  EXPECT_EQ(m->GetWord(0x5B81), 0x5BFF) << "OLDSP";
  m->Write7FFD(0x10);
  EXPECT_EQ(m->Memory[0], 0x01) << "the pair's ROM 1";
  m->Write7FFD(0x00);
  EXPECT_EQ(m->Memory[0], 0x00);
  m->Memory[0x5B70] = 0x12;  // left there by the 128K ROM
  m->SwapRamBank(5, m->CPU.RamBank);
  m->SwapRamBank(m->CPU.RamBank, 5);
  EXPECT_EQ(m->Memory[0x5B70], 0x12);
  m->PageROM(false);
  EXPECT_EQ(m->Memory[0], 0x48);
  EXPECT_EQ(m->Memory[0x5B00], 0xC9);
  EXPECT_EQ(m->Memory[0x5B5C], 0x7E);
  EXPECT_EQ(m->Memory[0x5B70], 0x00);
  EXPECT_EQ(m->Rom128Page()[0x70], 0x12);
  m->Write7FFD(0x00);  // a program's ROM 0 leaves the page alone
  EXPECT_EQ(m->Memory[0x5B70], 0x00);
  m->BorrowRom128Page();
  EXPECT_EQ(m->Memory[0x5B70], 0x12);
}

TEST(Paging, SwapRamBankLeavesRamBankAndRoundTrips) {
  auto m = PagingMachine();
  for (int b = 0; b < 8; ++b) m->Bank(b)[0x1234] = static_cast<uint8_t>(0xA0 + b);
  m->Memory[0xD234] = 0xA0;  // bank 0 is paged in
  m->SwapRamBank(6, 0);
  EXPECT_EQ(m->Memory[0xD234], 0xA6);
  EXPECT_EQ(m->CPU.RamBank, 0);
  m->SwapRamBank(0, 6);
  EXPECT_EQ(m->Memory[0xD234], 0xA0);
}

TEST(Paging, ShadowScreenFollowsBank7) {
  auto m = PagingMachine();
  m->Write7FFD(0x08);  // shadow screen, bank 0 paged
  EXPECT_EQ(m->DisplayedScreen(), m->Bank(7));
  m->Write7FFD(0x0F);  // bank 7 paged in: read it at C000h
  EXPECT_EQ(m->DisplayedScreen(), m->Memory.data() + 0xC000);
  m->Write7FFD(0x07);
  EXPECT_EQ(m->DisplayedScreen(), m->Memory.data() + 0x4000);
}

TEST(Paging, RamDiskCatalogueGoesWhereBank7Lives) {
  for (uint8_t paged : {uint8_t{0}, uint8_t{7}}) {
    auto m = PagingMachine();
    m->Write7FFD(paged);
    m->BorrowRom128Page();  // as a RAM-disk statement does
    m->InitRamDisk();
    const uint8_t* bank7 = paged == 7 ? m->Memory.data() + 0xC000 : m->Bank(7);
    EXPECT_EQ(bank7[0x2BF6], 0x00);
    EXPECT_EQ(bank7[0x2BF7], 0xC0) << "bank 7 paged: " << (paged == 7);
    EXPECT_EQ(m->GetWord(0x5B83), 0xEBEC);
    EXPECT_EQ(m->GetWord(0x5B85), 0x2BEC);
    EXPECT_EQ(m->Memory[0x5B87], 0x01);
    EXPECT_FALSE(m->RamDiskEmpty);
    // Only once per reset.
    m->PutWord(0x5B83, 0x1111);
    m->InitRamDisk();
    EXPECT_EQ(m->GetWord(0x5B83), 0x1111);
  }
}

}  // namespace
}  // namespace talvoc
