// Machine state: stored record layouts, snapshots and their slots, reset,
// stack routines, accessors and tables.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/machine.h"

namespace talvoc {
namespace {

// Keeps what the machine tells its host, in call order, so a test can compare whole sequences and
// counts. SetRunning also passes the call on to MachineHost, so the base class behaviour still
// takes place.
struct RecordingHost : MachineHost {
  std::vector<MainMessage> posted;
  int renders = 0, presents = 0;
  std::vector<bool> running;
  void PostMainMessage(MainMessage msg, uintptr_t, intptr_t) override { posted.push_back(msg); }
  void RenderScreen(Machine&) override { ++renders; }
  void PresentDisplay(Machine&) override { ++presents; }
  void SetRunning(Machine& m, bool r) override {
    running.push_back(r);
    MachineHost::SetRunning(m, r);
  }
  uint8_t IsEditMode(Machine&) override { return 1; }
};

TEST(RegsRecord, GoldenOffsets) {
  TCPUState c;
  c.PC = 0x1234;
  c.IX = 0x5678;
  c.IY = 0x9ABC;
  c.SP = 0xDEF0;
  c.R = 0x11;
  c.RBit7 = 0x80;
  c.I = 0x3F;
  c.F = 0x01; c.A = 0x02; c.C = 0x03; c.B = 0x04; c.E = 0x05; c.D = 0x06; c.L = 0x07; c.H = 0x08;
  c.AltF = 0x11; c.AltA = 0x12; c.AltC = 0x13; c.AltB = 0x14;
  c.AltE = 0x15; c.AltD = 0x16; c.AltL = 0x17; c.AltH = 0x18;
  c.FlashPhase = 1;
  c.IntMode = 2;
  c.LastFE = 0x17;
  c.Running = 1;
  c.Halted = 1;
  c.IFF = 1;
  // IFF2 equals IFF here, and the expected record has no non-zero byte for it; the next test
  // covers the two differing.
  c.IFF2 = 1;
  std::array<uint8_t, 64> rec{};
  WriteRegsRecord(c, rec);
  std::array<uint8_t, 64> want{};
  want[0] = 0x34; want[1] = 0x12;               // PC, high word 0
  want[16] = 0x78; want[17] = 0x56;             // IX
  want[18] = 0xBC; want[19] = 0x9A;             // IY
  want[20] = 0xF0; want[21] = 0xDE;             // SP
  // R is stored as one byte: 0x11 with the 0x80 of RBit7 gives 0x91, while RBit7 also keeps a byte
  // of its own at 53.
  want[32] = 0x91; want[33] = 0x3F;             // R (with bit 7), I
  for (int i = 0; i < 8; ++i) want[34 + i] = static_cast<uint8_t>(1 + i);
  for (int i = 0; i < 8; ++i) want[42 + i] = static_cast<uint8_t>(0x11 + i);
  want[53] = 0x80;                              // RBit7
  want[55] = 1; want[56] = 2; want[57] = 0x17;  // FlashPhase, IntMode, LastFE
  want[58] = 1; want[59] = 1; want[61] = 1;     // Running, Halted, IFF
  // Comparing all 64 bytes also pins the bytes not set above to zero, so state put in a reserved
  // byte must not show up for this ordinary CPU state.
  EXPECT_EQ(rec, want);
  // Pairs read as little-endian words at 34, 36, 38, 40.
  EXPECT_EQ(GetWord(rec.data() + 34), c.AF);
  EXPECT_EQ(GetWord(rec.data() + 40), c.HL);
  EXPECT_EQ(GetWord(rec.data() + 32), 0x3F91);  // I x 256 + R
}

TEST(RegsRecord, RoundTripKeepsChipStateInReservedBytes) {
  TCPUState c;
  c.PC = 0xFFFF;
  c.MEMPTR = 0xBEEF;
  c.IFF = 1;
  // Unlike IFF on purpose: a reader that merely copied IFF into IFF2 would fail here.
  c.IFF2 = 0;
  c.Q = 0x28;
  c.EIDelay = 1;
  c.IntPending = 1;
  c.R = 0x7F;
  std::array<uint8_t, 64> rec{};
  WriteRegsRecord(c, rec);
  TCPUState d;
  ReadRegsRecord(d, rec);
  EXPECT_EQ(d.PC, 0xFFFF);
  EXPECT_EQ(d.MEMPTR, 0xBEEF);
  EXPECT_EQ(d.IFF, 1);
  EXPECT_EQ(d.IFF2, 0);
  EXPECT_EQ(d.Q, 0x28);
  EXPECT_EQ(d.EIDelay, 1);
  EXPECT_EQ(d.IntPending, 1);
  EXPECT_EQ(d.RValue(), 0x7F);
  // Writing the state read back must give the same record, which catches a byte that is written
  // but not read.
  std::array<uint8_t, 64> again{};
  WriteRegsRecord(d, again);
  EXPECT_EQ(rec, again);

  // An older record (reserved bytes zero) gives IFF2 = IFF.
  std::array<uint8_t, 64> old{};
  // d still holds IFF2 = 0 from the read above, so the 1 expected below can only come from this
  // record's IFF.
  old[61] = 1;
  ReadRegsRecord(d, old);
  EXPECT_EQ(d.IFF2, 1);
}

TEST(Snapshot, StoredLayout) {
  auto m = std::make_unique<Machine>();
  m->Memory[0] = 0xAA;
  m->Memory[0xFFFF] = 0xBB;
  m->CPU.Running = 1;
  m->CPU.BorderFill = 0x05050505;
  m->ProgramActive = 1;
  m->CursorMode = 'C';
  m->EmuState = esPaused;
  TMachineSnapshot s;
  m->SaveMachineState(s);
  std::vector<uint8_t> bytes = s.Serialise();
  // 65536 bytes of memory, the 64-byte register record and 8 bytes of further state make 65608; a
  // register byte n is therefore at 65536 + n.
  ASSERT_EQ(bytes.size(), 65608u);
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_EQ(bytes[65535], 0xBB);
  EXPECT_EQ(bytes[65536 + 58], 1);  // Running at 65594
  EXPECT_EQ(bytes[65594], 1);
  EXPECT_EQ(bytes[65600], 1);
  EXPECT_EQ(bytes[65601], 'C');
  EXPECT_EQ(bytes[65602], 1);
  EXPECT_EQ(bytes[65603], esPaused);
  EXPECT_EQ(GetDWord(bytes.data() + 65604), 0x05050505u);

  TMachineSnapshot back;
  ASSERT_TRUE(back.Deserialise(bytes));
  EXPECT_EQ(back.Serialise(), bytes);
  // The paging state is not part of the serialised bytes, so a snapshot read from them must mark
  // it as not valid.
  EXPECT_FALSE(back.Paging.Valid);
  std::vector<uint8_t> shortFile(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(back.Deserialise(shortFile));
}

TEST(Snapshot, SaveRestoreRoundTripAndNotifications) {
  auto m = std::make_unique<Machine>();
  RecordingHost host;
  m->SetHost(&host);
  m->CPU.PC = 0x1234;
  m->CPU.HL = 0xCAFE;
  m->CPU.LastFE = 0x12;
  m->CPU.BorderFill = 0x02020202;
  m->CPU.Running = 1;
  m->Memory[0x8000] = 0x42;
  TMachineSnapshot s;
  m->SaveMachineState(s);
  std::array<uint8_t, 64> regsBefore{};
  WriteRegsRecord(m->CPU, regsBefore);

  // Everything saved is overwritten first, so that the checks below can pass only through the
  // restore.
  m->CPU.PC = 0;
  m->CPU.HL = 0;
  m->CPU.LastFE = 0;
  m->CPU.BorderFill = 0;
  m->CPU.Running = 0;
  m->Memory[0x8000] = 0;
  // With false no messages are posted, but the screen is still rendered and presented once and the
  // host is told the running state.
  m->RestoreMachineState(s, false);
  EXPECT_TRUE(host.posted.empty());
  std::array<uint8_t, 64> regsAfter{};
  WriteRegsRecord(m->CPU, regsAfter);
  EXPECT_EQ(regsAfter, regsBefore);
  EXPECT_EQ(m->Memory[0x8000], 0x42);
  EXPECT_EQ(m->CPU.BorderFill, 0x02020202u);
  EXPECT_EQ(m->CPU.LastFE, 0x12);
  EXPECT_EQ(host.renders, 1);
  EXPECT_EQ(host.presents, 1);
  EXPECT_EQ(host.running, std::vector<bool>{true});

  // The render and present counts are checked before this second restore, which may add to them.
  // The messages are compared as a sequence, so their order matters too.
  m->RestoreMachineState(s, true);
  std::vector<MainMessage> want = {MainMessage::UpdateRunButtons, MainMessage::ProgramChanged,
                                   MainMessage::VariablesChanged, MainMessage::StatusBar};
  EXPECT_EQ(host.posted, want);
  EXPECT_EQ(static_cast<uint32_t>(MainMessage::ProgramChanged), 0x403u);
  EXPECT_EQ(static_cast<uint32_t>(MainMessage::StatusBar), 0x407u);
}

TEST(Snapshot, SlotsRestore128KPagingState) {
  auto m = std::make_unique<Machine>();
  m->Rom128Loaded = 1;
  m->Rom128Paged = 1;
  m->Rom1Selected = 1;
  // 0x13 has the screen bit (bit 3) clear while ShadowScreen is set to 1 below, so a restore that
  // worked the fields out again from this port value would fail: each has to be saved by itself.
  m->Last7FFD = 0x13;
  m->CPU.RamBank = 3;
  m->CPU.ShadowScreen = 1;
  m->CPU.PagingLocked = 0;
  m->RamDiskEmpty = 0;
  m->Bank(1)[10] = 0x11;
  m->Bank(7)[0] = 0x77;
  m->SaveMachineState(m->PreRunState);

  // A later 128K session changes everything.
  m->Rom128Paged = 0;
  m->Rom1Selected = 0;
  m->Last7FFD = 0x20;
  m->CPU.RamBank = 6;
  m->CPU.ShadowScreen = 0;
  m->CPU.PagingLocked = 1;
  m->RamDiskEmpty = 1;
  m->Bank(1)[10] = 0;
  m->Bank(7)[0] = 0;

  m->RestoreMachineState(m->PreRunState, false);
  EXPECT_EQ(m->Rom128Paged, 1);
  EXPECT_EQ(m->Rom1Selected, 1);
  EXPECT_EQ(m->Last7FFD, 0x13);
  EXPECT_EQ(m->CPU.RamBank, 3);
  EXPECT_EQ(m->CPU.ShadowScreen, 1);
  EXPECT_EQ(m->CPU.PagingLocked, 0);
  EXPECT_EQ(m->RamDiskEmpty, 0);
  EXPECT_EQ(m->Bank(1)[10], 0x11);
  // With ShadowScreen back at 1 the displayed screen is bank 7 itself, compared by address, and
  // not a copy of it.
  EXPECT_EQ(m->DisplayedScreen(), m->Bank(7));
  EXPECT_EQ(m->DisplayedScreen()[0], 0x77);

  // A record read from a file carries no paging state: it is left alone.
  TMachineSnapshot fromFile;
  // Serialising drops the paging state, so the bank 5 set next must survive the restore, although
  // the machine was saved with bank 3.
  ASSERT_TRUE(fromFile.Deserialise(m->PreRunState.Serialise()));
  m->CPU.RamBank = 5;
  m->RestoreMachineState(fromFile, false);
  EXPECT_EQ(m->CPU.RamBank, 5);
}

TEST(Reset, PowerOnState) {
  auto m = std::make_unique<Machine>();
  // A marker in the ROM image: finding it at address 0 after the reset shows that the image was
  // copied into memory.
  m->Rom48Image[0] = 0xF3;
  m->CPU.AF = m->CPU.BC = m->CPU.AltHL = 0x1234;
  m->CPU.IX = m->CPU.SP = 0x4444;
  m->CPU.IntMode = 2;
  m->CPU.IFF = m->CPU.IFF2 = 1;
  m->CPU.Halted = 1;
  m->CPU.BorderFill = 0x07070707;
  m->KeyboardPorts[3] = 0xFE;
  m->EmuState = esNormal;
  m->ResetMachine();
  const TCPUState& c = m->CPU;
  EXPECT_EQ(c.PC, 0);
  // The OR is zero only when every register in it is zero.
  EXPECT_EQ(c.AF | c.BC | c.DE | c.HL | c.AltAF | c.AltBC | c.AltDE | c.AltHL, 0);
  EXPECT_EQ(c.IX | c.IY | c.SP | c.I | c.R | c.RBit7, 0);
  EXPECT_EQ(c.IntMode, 0);
  EXPECT_EQ(c.IFF, 0);
  EXPECT_EQ(c.Halted, 0);
  EXPECT_EQ(c.BorderFill, 0u);
  EXPECT_EQ(m->GetWord(23635), 0xFFFF);
  EXPECT_EQ(m->GetWord(23627), 0xFFFF);
  EXPECT_EQ(m->Memory[0], 0xF3);  // the 48K ROM paged in
  EXPECT_EQ(m->KeyboardPorts[3], 0xFF);
  EXPECT_EQ(m->EmuState, esNormal);  // not touched by a reset
  // The screen holds random bytes: not all equal.
  int distinct = 0;
  // Counts the bytes that differ from the first one. Random bytes should give about 6880 of 6911,
  // so the limit of 6000 leaves ample room for chance, while a uniform fill gives 0.
  for (int i = 1; i < 6912; ++i) distinct += m->Memory[0x4000 + i] != m->Memory[0x4000];
  EXPECT_GT(distinct, 6000);
}

TEST(StackRoutines, WrapAndNeverWriteBelow4000h) {
  auto m = std::make_unique<Machine>();
  // EmulateCall with SP = 0001h stores across FFFFh/0000h and leaves SP = FFFFh;
  // the byte at 0000h is in the ROM and stays as it was.
  m->Memory[0x0000] = 0xC3;
  m->CPU.SP = 0x0001;
  // The return address pushed is PC + 3, the length of a CALL instruction: 1230h gives 1233h. Its
  // high byte 12h falls on 0000h and is dropped.
  m->CPU.PC = 0x1230;
  m->EmulateCall(0x4000);
  EXPECT_EQ(m->CPU.SP, 0xFFFF);
  EXPECT_EQ(m->CPU.PC, 0x4000);
  EXPECT_EQ(m->Memory[0xFFFF], 0x33);  // low byte of 1233h
  EXPECT_EQ(m->Memory[0x0000], 0xC3);

  m->CPU.SP = 0x4000;
  m->Memory[0x3FFE] = 0xAB;
  m->Memory[0x3FFF] = 0xCD;
  // Both bytes fall in the ROM and are dropped, yet SP still moves down by two, so a matching pop
  // leaves the stack level.
  m->PushWord(0x1111);
  EXPECT_EQ(m->CPU.SP, 0x3FFE);
  EXPECT_EQ(m->Memory[0x3FFE], 0xAB);
  EXPECT_EQ(m->Memory[0x3FFF], 0xCD);
  EXPECT_EQ(m->PopWord(), 0xCDAB);  // reads the ROM as it is
  EXPECT_EQ(m->CPU.SP, 0x4000);

  m->CPU.SP = 0x8000;
  m->PushWord(0xBEEF);
  m->PopPC();
  EXPECT_EQ(m->CPU.PC, 0xBEEF);
  EXPECT_EQ(m->CPU.SP, 0x8000);
  EXPECT_EQ(m->AccessMap[0x7FFE], 0);  // no marks

  // With the guard off the stack goes anywhere.
  m->SetRomWriteGuard(false);
  m->CPU.SP = 0x0002;
  m->PushWord(0x2211);
  EXPECT_EQ(m->Memory[0], 0x11);
  EXPECT_EQ(m->Memory[1], 0x22);
}

TEST(Accessors, WordsWrapAt64K) {
  auto m = std::make_unique<Machine>();
  // The write to 0000h succeeds on a fresh machine, so the ROM guard that the stack routines obey
  // does not hold for these accessors.
  m->PutWord(0xFFFF, 0xA1B2);
  EXPECT_EQ(m->Memory[0xFFFF], 0xB2);
  EXPECT_EQ(m->Memory[0x0000], 0xA1);
  EXPECT_EQ(m->GetWord(0xFFFF), 0xA1B2);
  // The low byte goes first and the address wraps midway: 44h, 33h, 22h and 11h land at FFFEh,
  // FFFFh, 0000h and 0001h.
  m->PutDWord(0xFFFE, 0x11223344);
  EXPECT_EQ(m->Memory[0xFFFE], 0x44);
  EXPECT_EQ(m->Memory[0x0001], 0x11);
  EXPECT_EQ(m->GetDWord(0xFFFE), 0x11223344u);
  m->PutWord(0xFFFF, 0xFFFF);
  m->IncWord(0xFFFF);
  EXPECT_EQ(m->GetWord(0xFFFF), 0);
  m->DecWord(0xFFFF);
  EXPECT_EQ(m->GetWord(0xFFFF), 0xFFFF);
}

TEST(Tables, SpotValues) {
  // The entry is 1 for an even number of set bits: none in 0 and eight in FFh, but one in 1.
  EXPECT_EQ(ParityTable[0], 1);
  EXPECT_EQ(ParityTable[1], 0);
  EXPECT_EQ(ParityTable[0xFF], 1);
  EXPECT_EQ(SignedBytes[0x80], -128);
  EXPECT_EQ(BitCounts[0xF0], 4);
  EXPECT_EQ(GreyLevels[0xFF], 0x000000u);
  EXPECT_EQ(GreyLevels[0x00], 0xC0C0C0u);
  // Ink and paper change places: 0Fh is paper 1 with ink 7, and 39h is paper 7 with ink 1.
  EXPECT_EQ(FlashSwap[0x0F], 0x39);
  // Screen memory is interleaved: the next pixel line is 256 bytes on, the next character row 32
  // and the next third of the screen 2048.
  EXPECT_EQ(LineOffsets[1], 0x100);
  EXPECT_EQ(LineOffsets[8], 0x20);
  EXPECT_EQ(LineOffsets[64], 0x800);
  EXPECT_EQ(AttrOffsets[0x0100 + 5], 6144 + 5);
  // Attribute 47h is bright with ink 7 on paper 0, so colours 15 and 8; 81h sets only the two
  // outer pixels.
  std::array<uint8_t, 8> px = PixelLUT()[0x47][0x81];
  std::array<uint8_t, 8> want = {15, 8, 8, 8, 8, 8, 8, 15};
  EXPECT_EQ(px, want);
  EXPECT_EQ(SpectrumPalette16[8].Red, 0);
  EXPECT_EQ(SpectrumPalette16[15].Red, 255);
}

TEST(DefaultBus, KeyboardAndBorder) {
  auto m = std::make_unique<Machine>();
  m->KeyboardPorts[0] = 0xFE;  // CAPS SHIFT held on FEFEh
  // A low bit in the high address byte selects its keyboard row; bit 6 of the result reads 0,
  // which turns FEh into BEh.
  EXPECT_EQ(m->PortIn(0xFEFE), 0xBE);
  EXPECT_EQ(m->PortIn(0x7FFE), 0xBF);
  m->KeyboardPorts[7] = 0xFD;
  // A high byte of zero selects all rows at once and their bytes are ANDed: FEh and FDh give FCh,
  // or BCh with bit 6 clear. The odd port after it reads FFh.
  EXPECT_EQ(m->PortIn(0x00FE), 0xBC);
  EXPECT_EQ(m->PortIn(0x00FF), 0xFF);
  m->CPU.BorderChanged = 0;
  m->PortOut(0x00FE, 0x17);
  EXPECT_EQ(m->CPU.LastFE, 0x17);
  EXPECT_EQ(m->CPU.BorderFill, 0x07070707u);
  EXPECT_EQ(m->CPU.BorderChanged, 1);
  m->CPU.BorderChanged = 0;
  // The port value differs from the 17h before it but the low three bits, the border colour, are 7
  // in both, so no change is flagged.
  m->PortOut(0x00FE, 0x07);
  EXPECT_EQ(m->CPU.BorderChanged, 0);
}

}  // namespace
}  // namespace talvoc
