// The machine's own rules around the Z80 that the conformance suites do not
// reach: ROM guard and access map, the trap opcode, the PC that ports see,
// the frame loop and its interrupt, FLASH, breakpoints and Exit Func.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/machine.h"

namespace talvoc {
namespace {

class Z80Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    m = std::make_unique<Machine>();
    m->CPU.Running = 1;
    m->CPU.SP = 0xFF00;
  }
  // Puts code at addr (anywhere, as the system's own code may) and PC there.
  void Code(uint16_t addr, std::initializer_list<uint8_t> bytes) {
    uint16_t a = addr;
    for (uint8_t b : bytes) m->Memory[a++] = b;
    m->CPU.PC = addr;
  }
  std::unique_ptr<Machine> m;
};

TEST_F(Z80Rules, RomGuardDropsWritesAndTheirMarks) {
  m->CPU.HL = 0x2000;
  m->Memory[0x2000] = 0x11;
  Code(0x8000, {0x36, 0x55});  // LD (HL),55h
  EXPECT_EQ(m->ExecuteInstruction(), 10u);
  EXPECT_EQ(m->Memory[0x2000], 0x11);
  EXPECT_EQ(m->AccessMap[0x2000], 0);
  EXPECT_EQ(m->CPU.PC, 0x8002);

  m->CPU.HL = 0x0100;
  m->Memory[0x0100] = 0x41;
  Code(0x8000, {0x34});  // INC (HL): flags of 42h, the byte stays, read mark only
  EXPECT_EQ(m->ExecuteInstruction(), 11u);
  EXPECT_EQ(m->Memory[0x0100], 0x41);
  EXPECT_EQ(m->AccessMap[0x0100], Machine::AccessRead);
  EXPECT_EQ(m->CPU.F & (FlagZ | FlagS | FlagPV), 0);

  m->CPU.SP = 0x2000;
  Code(0x8000, {0xCD, 0x34, 0x12});  // CALL 1234h with the stack in the ROM
  m->Memory[0x1FFE] = m->Memory[0x1FFF] = 0;
  m->ExecuteInstruction();
  EXPECT_EQ(m->CPU.SP, 0x1FFE);
  EXPECT_EQ(m->CPU.PC, 0x1234);
  EXPECT_EQ(m->Memory[0x1FFE], 0);

  // Without the guard the same call stores its return address.
  m->SetRomWriteGuard(false);
  m->CPU.SP = 0x2000;
  Code(0x8000, {0xCD, 0x34, 0x12});
  m->ExecuteInstruction();
  EXPECT_EQ(m->GetWord(0x1FFE), 0x8003);
}

TEST_F(Z80Rules, AccessMapMarks) {
  m->CPU.HL = 0x9000;
  Code(0x8000, {0x7E, 0x77, 0xCB, 0x46, 0xDD, 0xCB, 0x05, 0x06});  // LD A,(HL); LD (HL),A; BIT 0,(HL); RLC (IX+5)
  m->CPU.IX = 0x3FFE;
  for (int i = 0; i < 4; ++i) m->ExecuteInstruction();
  EXPECT_EQ(m->AccessMap[0x9000], Machine::AccessRead | Machine::AccessWritten);
  EXPECT_EQ(m->AccessMap[0x4003], Machine::AccessRead | Machine::AccessWritten);
  // Only opcode addresses carry the executed mark, not operands or the byte
  // after a prefix.
  const uint8_t x = Machine::AccessExecuted;
  std::vector<uint8_t> marks(m->AccessMap.begin() + 0x8000, m->AccessMap.begin() + 0x8008);
  EXPECT_EQ(marks, (std::vector<uint8_t>{x, x, x, 0, x, 0, 0, 0}));

  // A bit test on the ROM reads and marks, never writes.
  m->CPU.HL = 0x1000;
  Code(0x8000, {0xCB, 0x16});  // RL (HL)
  EXPECT_EQ(m->ExecuteInstruction(), 15u);
  EXPECT_EQ(m->AccessMap[0x1000], Machine::AccessRead);
}

struct RecordingTraps : TrapHandler {
  std::vector<uint16_t> pcs;
  bool activeDuringCall = false;
  void DoRomTrap(Machine& m) override {
    pcs.push_back(m.CPU.PC);
    activeDuringCall = m.TrapActive;
  }
};

TEST_F(Z80Rules, TrapOpcodeCallsDispatcherAtTrapPlusOne) {
  RecordingTraps traps;
  m->SetTrapHandler(&traps);
  Code(0x0296, {0xED, 0x00, 0x00});
  EXPECT_EQ(m->ExecuteInstruction(), 0u);
  EXPECT_EQ(traps.pcs, std::vector<uint16_t>{0x0297});
  EXPECT_TRUE(traps.activeDuringCall);
  EXPECT_EQ(m->TrapActive, 0);
  // Left alone, PC is at the 00, which runs as a NOP.
  EXPECT_EQ(m->CPU.PC, 0x0297);
  EXPECT_EQ(m->ExecuteInstruction(), 4u);
  EXPECT_EQ(m->CPU.PC, 0x0298);

  // Inside a frame the trap costs nothing either; its handler may move PC.
  struct Jumper : TrapHandler {
    void DoRomTrap(Machine& m) override { m.PopPC(); }
  } jumper;
  m->SetTrapHandler(&jumper);
  m->CPU.SP = 0x8000;
  m->PutWord(0x8000, 0x9000);
  Code(0x9000, {0x76});  // the trap returns here and halts
  Code(0x5000, {0xED, 0x00});
  m->CPU.IFF = 1;
  m->RunFrame();
  EXPECT_EQ(m->CPU.PC, 0x9000);
  EXPECT_EQ(m->CPU.Halted, 1);
}

struct PortLog : IoBus {
  struct Access {
    bool out;
    uint16_t port;
    uint8_t value;
    uint16_t pc;
  };
  std::vector<Access> log;
  uint8_t PortIn(Machine& m, uint16_t port) override {
    log.push_back({false, port, 0, m.CPU.PC});
    return 0x5A;
  }
  void PortOut(Machine& m, uint16_t port, uint8_t value) override {
    log.push_back({true, port, value, m.CPU.PC});
  }
};

TEST_F(Z80Rules, PortsSeeThePcOfTheirInstruction) {
  PortLog bus;
  m->SetIoBus(&bus);
  m->CPU.A = 0x12;
  m->CPU.BC = 0x7FFD;
  m->CPU.HL = 0x9000;
  m->Memory[0x9000] = 0x33;
  Code(0x8000, {0xD3, 0xFE,    // OUT (FEh),A: PC at the instruction
                0xED, 0x79,    // OUT (C),A: PC after ED
                0xDB, 0xFE,    // IN A,(FEh): PC past the instruction
                0xED, 0x50,    // IN D,(C): PC past the instruction
                0xED, 0xA3});  // OUTI: PC after ED, port high byte decremented
  for (int i = 0; i < 5; ++i) m->ExecuteInstruction();
  ASSERT_EQ(bus.log.size(), 5u);
  EXPECT_TRUE(bus.log[0].out);
  EXPECT_EQ(bus.log[0].port, 0x12FE);
  EXPECT_EQ(bus.log[0].pc, 0x8000);
  EXPECT_EQ(bus.log[1].port, 0x7FFD);
  EXPECT_EQ(bus.log[1].value, 0x12);
  EXPECT_EQ(bus.log[1].pc, 0x8003);
  EXPECT_EQ(bus.log[2].port, 0x12FE);
  EXPECT_EQ(bus.log[2].pc, 0x8006);
  EXPECT_EQ(bus.log[3].pc, 0x8008);
  EXPECT_EQ(m->CPU.D, 0x5A);
  EXPECT_EQ(bus.log[4].port, 0x7EFD);
  EXPECT_EQ(bus.log[4].value, 0x33);
  EXPECT_EQ(bus.log[4].pc, 0x8009);

  // The ROM's OUT statement (ED 79 at 1E7Dh) writes with PC = 1E7Eh, also
  // when it runs inside a frame.
  bus.log.clear();
  Code(0x1E7D, {0xED, 0x79, 0x76});
  m->CPU.IFF = 1;
  m->RunFrame();
  ASSERT_EQ(bus.log.size(), 1u);
  EXPECT_EQ(bus.log[0].pc, 0x1E7E);
}

// A counter of the T-states run, from the AY counter with no tick due.
uint32_t TakeTStates(Machine& m) {
  uint32_t t = m.AYTStates;
  m.AYTStates = 0;
  return t;
}

TEST_F(Z80Rules, OneInterruptPerFrameAtItsEnd) {
  m->AYTStatesPerTick = UINT32_MAX;
  Code(0x0038, {0x3C, 0xFB, 0xC9});        // INC A; EI; RET
  Code(0x8000, {0xED, 0x56, 0xFB, 0x18, 0xFE});  // IM 1; EI; JR $
  m->CPU.A = 0;
  m->RunFrame();
  // The frame ends on the first instruction that reaches 69888 T.
  uint32_t t = TakeTStates(*m);
  EXPECT_GE(t, 69888u);
  EXPECT_LT(t, 69888u + 12);
  EXPECT_EQ(m->CPU.A, 0);
  for (int frame = 1; frame <= 10; ++frame) {
    m->EndFrame();
    EXPECT_EQ(m->CPU.PC, 0x0038);
    m->RunFrame();
    EXPECT_EQ(m->CPU.A, frame);
  }
  EXPECT_EQ(m->CPU.PC, 0x8003);
  EXPECT_EQ(m->CPU.FrameReady, 1);
}

TEST_F(Z80Rules, InterruptWaitsForTheInstructionAfterEI) {
  m->FrameTStates = 4;  // one instruction per frame
  Code(0x8000, {0xFB, 0x00, 0x00});  // EI; NOP; NOP
  m->CPU.IntMode = 1;
  m->RunFrame();
  EXPECT_EQ(m->CPU.PC, 0x8001);
  m->EndFrame();  // EI was the last instruction: no interrupt yet
  EXPECT_EQ(m->CPU.PC, 0x8001);
  EXPECT_EQ(m->CPU.IFF, 1);
  m->RunFrame();  // the NOP runs, then the interrupt is taken
  EXPECT_EQ(m->CPU.PC, 0x0038);
  EXPECT_EQ(m->GetWord(m->CPU.SP), 0x8002);
  EXPECT_EQ(m->CPU.IFF, 0);
}

TEST_F(Z80Rules, InterruptModeTwoReadsItsVector) {
  m->CPU.I = 0x39;
  m->Memory[0x39FF] = 0x34;
  m->Memory[0x3A00] = 0x92;
  m->CPU.IntMode = 2;
  m->CPU.IFF = m->CPU.IFF2 = 1;
  m->CPU.PC = 0x8123;
  m->CPU.SP = 0xC000;
  EXPECT_EQ(m->DoInterrupt(), 19u);
  EXPECT_EQ(m->CPU.PC, 0x9234);
  EXPECT_EQ(m->CPU.SP, 0xBFFE);
  EXPECT_EQ(m->GetWord(0xBFFE), 0x8123);
  EXPECT_EQ(m->CPU.IFF, 0);
  EXPECT_EQ(m->CPU.IFF2, 0);
  m->CPU.IntMode = 1;
  EXPECT_EQ(m->DoInterrupt(), 13u);
  EXPECT_EQ(m->CPU.PC, 0x0038);
}

TEST_F(Z80Rules, HaltEndsTheFrameAndTheInterruptLeavesIt) {
  Code(0x8000, {0x76, 0x00});
  m->CPU.IFF = 1;
  m->CPU.IntMode = 1;
  m->RunFrame();  // without sound a HALT ends the frame at once
  EXPECT_EQ(m->CPU.PC, 0x8000);
  EXPECT_EQ(m->CPU.Halted, 1);
  EXPECT_EQ(m->CPUBreakHit, 0);
  m->EndFrame();
  EXPECT_EQ(m->CPU.Halted, 0);
  EXPECT_EQ(m->CPU.PC, 0x0038);
  EXPECT_EQ(m->GetWord(m->CPU.SP), 0x8001);

  // With sound the HALT turns fill the frame, 4 T and one R step each.
  m->SoundActive = 1;
  m->AYTStatesPerTick = UINT32_MAX;
  Code(0x8000, {0x76});
  m->CPU.IFF = 1;
  m->CPU.R = 0;
  m->CarriedTStates = 0;  // (the interrupt above counted into this frame)
  m->AYTStates = 0;
  m->RunFrame();
  uint32_t t = TakeTStates(*m);
  EXPECT_GE(t, 69888u);
  EXPECT_LT(t, 69888u + 4);
  EXPECT_EQ(m->CPU.R, static_cast<uint8_t>(t / 4));
  EXPECT_EQ(m->CPU.PC, 0x8000);

  // With interrupts off a HALT stops the machine for the monitor.
  m->SoundActive = 0;
  m->CPU.IFF = 0;
  m->CPU.Halted = 0;
  m->RunFrame();
  EXPECT_EQ(m->CPUBreakHit, 1);
}

TEST_F(Z80Rules, FlashEverySixteenEndedFrames) {
  for (int i = 0; i < 15; ++i) m->EndFrame();
  EXPECT_EQ(m->CPU.FlashPhase, 0);
  m->EndFrame();
  EXPECT_EQ(m->CPU.FlashPhase, 1);
  m->CPU.Running = 0;  // a stopped machine ends no frames
  for (int i = 0; i < 32; ++i) m->EndFrame();
  EXPECT_EQ(m->CPU.FlashPhase, 1);
  m->CPU.Running = 1;
  for (int i = 0; i < 16; ++i) m->EndFrame();
  EXPECT_EQ(m->CPU.FlashPhase, 0);
}

TEST_F(Z80Rules, BreakpointsStopOnArrivalOnly) {
  // A breakpoint at a jump target stops before it runs.
  Code(0x8000, {0xC3, 0x00, 0x90});  // JP 9000h
  Code(0x9000, {0x00, 0x00});
  m->CPU.PC = 0x8000;
  m->CPUBreakpoints[0x9000] = 1;
  m->RunFrame();
  EXPECT_EQ(m->CPU.PC, 0x9000);
  EXPECT_EQ(m->CPUBreakHit, 1);
  // The monitor's Step runs exactly one instruction, even on a breakpoint.
  m->RunFrame();
  EXPECT_EQ(m->CPU.PC, 0x9001);

  // HALT on a breakpoint: stop on arrival, never again on resume.
  m->CPUBreakpoints.fill(0);
  Code(0x8000, {0x00, 0x76});
  m->CPUBreakpoints[0x8001] = 1;
  m->CPUBreakHit = 0;
  m->CPU.IFF = 1;
  m->SoundActive = 1;
  m->RunFrame();
  EXPECT_EQ(m->CPU.PC, 0x8001);
  EXPECT_EQ(m->CPU.Halted, 0);
  m->CPUBreakHit = 0;
  m->RunFrame();  // the halt runs out the frame
  EXPECT_EQ(m->CPUBreakHit, 0);
  EXPECT_EQ(m->CPU.Halted, 1);

  // A repeating LDIR on a breakpoint runs to its end once resumed.
  m->CPUBreakpoints.fill(0);
  m->SoundActive = 0;
  m->CPU.Halted = 0;
  m->CPU.HL = 0x9000;
  m->CPU.DE = 0xA000;
  m->CPU.BC = 100;
  Code(0x8000, {0x00, 0xED, 0xB0, 0x76});
  m->CPUBreakpoints[0x8001] = 1;
  m->RunFrame();
  EXPECT_EQ(m->CPU.PC, 0x8001);
  EXPECT_EQ(m->CPU.BC, 100);
  m->CPUBreakHit = 0;
  m->RunFrame();
  EXPECT_EQ(m->CPUBreakHit, 0);
  EXPECT_EQ(m->CPU.BC, 0);
  EXPECT_EQ(m->CPU.PC, 0x8003);
}

TEST_F(Z80Rules, ExitFuncCounting) {
  Code(0x9000, {0xC9});                      // RET
  Code(0x8000, {0xCD, 0x00, 0x90, 0xFF});  // CALL 9000h; RST 38h
  m->ExecuteInstruction();
  EXPECT_EQ(m->ExitFuncDepth, 1);  // counted even while not armed
  m->ExecuteInstruction();
  EXPECT_EQ(m->ExitFuncDepth, 1);  // returns count only while armed
  m->ExecuteInstruction();         // RST counts as a call
  EXPECT_EQ(m->ExitFuncDepth, 2);
  m->DoInterrupt();                // and so does an accepted interrupt
  EXPECT_EQ(m->ExitFuncDepth, 3);

  // Armed: the return that brings the depth to 0 stops the machine.
  m->ExitFuncActive = 1;
  m->ExitFuncDepth = 1;
  m->CPU.SP = 0xFF00;
  Code(0x9000, {0xCD, 0x00, 0xA0, 0xC9});  // CALL A000h; RET
  Code(0xA000, {0x00, 0xC9});              // NOP; RET
  m->PushWord(0x8000);
  m->CPU.PC = 0x9000;
  m->RunFrame();
  EXPECT_EQ(m->CPUBreakHit, 1);
  EXPECT_EQ(m->CPU.PC, 0x8000);
  EXPECT_EQ(m->ExitFuncDepth, 0);
}

// Exit Func from a routine that calls a restart and is interrupted on the
// way stops only when that routine returns to its caller.
TEST_F(Z80Rules, ExitFuncPassesRestartsAndInterruptHandlers) {
  m->SetRomWriteGuard(false);
  Code(0x0010, {0xC9});        // the restart: RET
  Code(0x0038, {0xFB, 0xC9});  // the interrupt handler: EI; RET
  // RST 10h; NOP; NOP; then a return into a pushed address (no call
  // matches it): LD HL,900Ch; PUSH HL; RET; and at 900Ch the real RET.
  Code(0x9000, {0xD7, 0x00, 0x00, 0x21, 0x0C, 0x90, 0xE5, 0xC9, 0x00, 0x00, 0x00, 0x00, 0xC9});
  m->CPU.SP = 0xFF00;
  m->PushWord(0x8000);
  m->ExitFuncSP = m->CPU.SP;
  m->CPU.PC = 0x9000;
  m->CPU.IntMode = 1;
  m->CPU.IFF = 1;
  m->ExitFuncActive = 1;
  m->ExitFuncDepth = 1;
  m->CPU.Running = 1;
  m->ExecuteInstruction();  // RST 10h
  m->ExecuteInstruction();  // its RET
  EXPECT_EQ(m->CPUBreakHit, 0);
  EXPECT_EQ(m->CPU.PC, 0x9001);
  m->DoInterrupt();         // taken before the NOP
  m->RunFrame();
  EXPECT_EQ(m->CPUBreakHit, 1);
  EXPECT_EQ(m->CPU.PC, 0x8000);
  EXPECT_EQ(m->ExitFuncDepth, -1);  // the return into a pushed address had no call
}

TEST_F(Z80Rules, PrefixWithoutIndexedFormRunsAlone) {
  Code(0x8000, {0xDD, 0x00, 0xFD, 0xDD, 0x21, 0x34, 0x12});
  m->CPU.R = 0;
  EXPECT_EQ(m->ExecuteInstruction(), 4u);  // DD alone
  EXPECT_EQ(m->CPU.PC, 0x8001);
  EXPECT_EQ(m->ExecuteInstruction(), 4u);  // the NOP
  EXPECT_EQ(m->ExecuteInstruction(), 4u);  // FD alone
  EXPECT_EQ(m->ExecuteInstruction(), 14u);  // LD IX,1234h
  EXPECT_EQ(m->CPU.IX, 0x1234);
  EXPECT_EQ(m->CPU.PC, 0x8007);
  EXPECT_EQ(m->CPU.R, 5);
}

struct CountingDevices : DeviceHooks {
  int printer = 0, ay = 0, samples = 0;
  void PrinterTick(Machine& m) override {
    ++printer;
    DeviceHooks::PrinterTick(m);
  }
  void AYTick(Machine& m) override {
    ++ay;
    DeviceHooks::AYTick(m);
  }
  void SoundSample(Machine& m) override {
    ++samples;
    DeviceHooks::SoundSample(m);
  }
};

TEST_F(Z80Rules, DeviceTicksAtTheirSteps) {
  CountingDevices dev;
  m->SetDeviceHooks(&dev);
  m->FrameTStates = 64 * 79 * 16;  // NOPs: 4 T each, so every step is met exactly
  Code(0x8000, {});
  m->Memory.fill(0);
  m->CPU.PC = 0x8000;
  m->RunFrame();
  EXPECT_EQ(dev.printer, 79 * 16);
  EXPECT_EQ(dev.ay, 64 * 79);
  EXPECT_EQ(dev.samples, 64 * 16);
}

struct FakeClock : MachineHost {
  uint64_t now = 1000;
  int reads = 0;
  uint64_t TickCountMs() override {
    ++reads;
    return now += 1;  // each look at the clock takes a millisecond
  }
};

TEST_F(Z80Rules, RunFastRunsTwentyMillisecondsWithoutDevices) {
  FakeClock clock;
  CountingDevices dev;
  m->SetHost(&clock);
  m->SetDeviceHooks(&dev);
  m->Memory.fill(0);  // NOPs everywhere
  m->CPU.PC = 0x8000;
  m->RunFast();
  EXPECT_EQ(clock.reads, 21);  // the start, then one look per slice until 20 ms
  EXPECT_EQ(dev.printer + dev.ay + dev.samples, 0);
}

TEST_F(Z80Rules, MemoryMapClearedAtFrameStartOnlyWhileShown) {
  m->AccessMap[0x1234] = 7;
  Code(0x8000, {0x76});
  m->CPU.IFF = 1;
  m->RunFrame();
  EXPECT_EQ(m->AccessMap[0x1234], 7);
  m->MemMapVisible = 1;
  m->RunFrame();
  EXPECT_EQ(m->AccessMap[0x1234], 0);
  EXPECT_EQ(m->AccessMap[0x8000], Machine::AccessExecuted);
}

// A port that answers every IN with one byte.
struct FixedPort : IoBus {
  uint8_t value = 0;
  uint8_t PortIn(Machine&, uint16_t) override { return value; }
  void PortOut(Machine&, uint16_t, uint8_t) override {}
};

// One step of each repeating block instruction, repeating and final, at
// addresses whose bits 13 and 11 differ: the flags the chip leaves (F5 and
// F3 of a repeating step from the instruction's address, the I/O forms' H
// and P/V redone from B) and MEMPTR.
TEST_F(Z80Rules, RepeatingBlockInstructionsFlagsAndMemptr) {
  struct Case {
    uint8_t op;
    uint16_t pc, bc, hl;
    uint8_t a, mem, in;
    uint8_t wantF;
    bool repeats;
    uint16_t wantMemptr;
  };
  const Case cases[] = {
      // LDIR, LDDR: F5 F3 of the address, H = N = 0, P/V = 1.
      {0xB0, 0xA800, 2, 0x9000, 0x00, 0x12, 0, 0xED, true, 0xA801},
      {0xB0, 0x8000, 2, 0x9000, 0x00, 0x12, 0, 0xC5, true, 0x8001},
      {0xB0, 0xA800, 1, 0x9000, 0x00, 0x12, 0, 0xE1, false, 0x1234},
      {0xB8, 0x8800, 2, 0x9000, 0x00, 0x12, 0, 0xCD, true, 0x8801},
      // CPIR, CPDR: the single step's flags with F5 F3 of the address.
      {0xB1, 0x8000, 2, 0x9000, 0x55, 0x4A, 0, 0x17, true, 0x8001},
      {0xB1, 0xA000, 2, 0x9000, 0x55, 0x4A, 0, 0x37, true, 0xA001},
      {0xB9, 0x8800, 2, 0x9000, 0x55, 0x4A, 0, 0x1F, true, 0x8801},
      {0xB1, 0x8000, 1, 0x9000, 0x55, 0x4A, 0, 0x3B, false, 0x1235},
      {0xB1, 0x8000, 2, 0x9000, 0x4A, 0x4A, 0, 0x47, false, 0x1235},
      // INIR, INDR: carry with N clear, with N set, and no carry.
      {0xB2, 0x8000, 0x10B0, 0x9000, 0, 0, 0x5A, 0x15, true, 0x8001},
      {0xB2, 0xA800, 0x10B0, 0x9000, 0, 0, 0x5A, 0x3D, true, 0xA801},
      {0xB2, 0x8000, 0x21B0, 0x9000, 0, 0, 0x5A, 0x05, true, 0x8001},
      {0xB2, 0x8000, 0x1150, 0x9000, 0, 0, 0xC0, 0x13, true, 0x8001},
      {0xBA, 0x8000, 0x1152, 0x9000, 0, 0, 0xC0, 0x13, true, 0x8001},
      {0xB2, 0x8800, 0x8310, 0x9000, 0, 0, 0x5A, 0x88, true, 0x8801},
      {0xB2, 0x8000, 0x0110, 0x9000, 0, 0, 0x5A, 0x44, false, 0x0111},
      // OTIR, OTDR.
      {0xB3, 0x8000, 0x0200, 0x90FF, 0, 0x80, 0, 0x06, true, 0x8001},
      {0xB3, 0x8000, 0x0100, 0x90FF, 0, 0x80, 0, 0x46, false, 0x0001},
      {0xBB, 0xA800, 0x1000, 0x9000, 0, 0x7F, 0, 0x3D, true, 0xA801},
  };
  FixedPort port;
  m->SetIoBus(&port);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ED " << std::hex << int(c.op) << " at " << c.pc << " BC " << c.bc);
    Code(c.pc, {0xED, c.op});
    m->CPU.AF = static_cast<uint16_t>(c.a << 8 | 0xFF);
    m->CPU.BC = c.bc;
    m->CPU.HL = c.hl;
    m->CPU.DE = 0x9100;
    m->CPU.MEMPTR = 0x1234;
    m->Memory[c.hl] = c.mem;
    port.value = c.in;
    EXPECT_EQ(m->ExecuteInstruction(), c.repeats ? 21u : 16u);
    EXPECT_EQ(m->CPU.F, c.wantF);
    EXPECT_EQ(m->CPU.PC, c.repeats ? c.pc : c.pc + 2);
    EXPECT_EQ(m->CPU.MEMPTR, c.wantMemptr);
  }
}


// SCF and CCF take F5 and F3 from A alone when the instruction just before
// wrote the flags (Q), else from A ORed with the flags: the same whether the
// machine runs a batch in its frame loop or one instruction at a time, and
// after a prefixed instruction too.
TEST_F(Z80Rules, ScfAndCcfSeeWhetherTheInstructionBeforeWroteTheFlags) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before;  // after LD A,0: CP 28h leaves F5 and F3 set, A clear
    uint8_t op;                    // 37h SCF or 3Fh CCF
    uint8_t want53;
  };
  const Case cases[] = {
      {"SCF right after CP", {0xFE, 0x28}, 0x37, 0x00},
      {"CCF right after CP", {0xFE, 0x28}, 0x3F, 0x00},
      {"SCF after CP and NOP", {0xFE, 0x28, 0x00}, 0x37, 0x28},
      {"CCF after CP and LD B,C", {0xFE, 0x28, 0x41}, 0x3F, 0x28},
      {"SCF right after BIT 5,B (B = 28h)", {0x06, 0x28, 0xCB, 0x68}, 0x37, 0x00},
      {"SCF after CP and LD IX,0", {0xFE, 0x28, 0xDD, 0x21, 0x00, 0x00}, 0x37, 0x28},
      {"SCF right after ADD IX,BC (BC = 2800h)", {0x01, 0x00, 0x28, 0xDD, 0x09}, 0x37, 0x00},
      {"SCF after SCF (F5, F3 now clear, A clear)", {0xFE, 0x28, 0x37}, 0x37, 0x00},
  };
  for (bool stepping : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (stepping ? ", one at a time" : ", in the frame loop"));
      SetUp();
      std::vector<uint8_t> code = {0x3E, 0x00};  // LD A,0
      code.insert(code.end(), c.before.begin(), c.before.end());
      code.push_back(c.op);
      code.push_back(0x76);  // HALT
      for (size_t i = 0; i < code.size(); ++i) m->Memory[0x8000 + i] = code[i];
      m->CPU.PC = 0x8000;
      m->CPU.IFF = 0;
      if (stepping) {
        while (m->Memory[m->CPU.PC] != 0x76) m->ExecuteInstruction();
      } else {
        m->RunFrame();
      }
      EXPECT_EQ(m->CPU.PC, 0x8000 + code.size() - 1);
      EXPECT_EQ(m->CPU.F & (Flag5 | Flag3), c.want53);
    }
  }
}

}  // namespace
}  // namespace talvoc
