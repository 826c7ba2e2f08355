// The CPU monitor's engine on the real ROM: a routine built by pasmo, called
// by RANDOMIZE USR, stopped at breakpoints and stepped; values typed into
// its edits; the view's rows, keys, wheel, clicks and links.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "assembler/asm_test_util.h"
#include "core/booted_spectrum.h"
#include "debugger/cpu_monitor.h"
#include "debugger/debugger_test_util.h"

namespace talvoc::debugger {
namespace {

// start 8000h, after 8005h, routine 8007h, wait 800Ch, halts 8012h (HALT 8013h).
constexpr const char* kRoutine = R"(
        ORG 32768
start:  LD A,65
        CALL routine
after:  NOP
        RET
routine: EI
        RST 10H
        LD BC,20000
wait:   DEC BC
        LD A,B
        OR C
        JR NZ,wait
        RET
halts:  DI
        HALT
)";
constexpr uint16_t kStart = 0x8000, kCall = 0x8002, kAfter = 0x8005, kReturn = 0x8006, kSub = 0x8007,
                   kWait = 0x800C, kHalts = 0x8012;

class CpuMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zx = testing_rom::Boot();
    ASSERT_TRUE(zx) << "ROM images not found (TALVOC_ROM_DIR)";
    const std::string pasmo = test::FindTool("pasmo");
    ASSERT_FALSE(pasmo.empty()) << "pasmo is not installed (make setup installs it)";
    test::TempFolder dir;
    const std::string source = dir.Write("routine.asm", kRoutine);
    const std::string command = pasmo + " --bin '" + source + "' '" + (dir / "routine.bin").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "routine.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 0x14u);
    std::copy(bytes.begin(), bytes.end(), M().Memory.begin() + kStart);
    symbols.LoadRomSymbols();
    monitor = std::make_unique<TCPUMonitor>(M(), symbols);
    monitor->View.SetSize(400, 320);
  }
  Machine& M() { return zx->M(); }

  // The idle pump: frames until a CPU break hands control to the monitor.
  bool RunToBreak(int maxFrames = 300) {
    for (int i = 0; i < maxFrames && M().CPU.Running; ++i) {
      zx->Frame();
      if (M().CPUBreakHit) {
        monitor->WasRunning = M().CPU.Running;
        M().Host().SetRunning(M(), false);
        monitor->FormShow();
        monitor->View.PaintView(nullptr, nullptr);
        return true;
      }
    }
    return false;
  }
  void Call(uint16_t address) {
    zx->RunDirectCommand("RANDOMIZE USR " + std::to_string(address), 0);
  }

  std::unique_ptr<HeadlessSpectrum> zx;
  TAddressSymbols symbols;
  std::unique_ptr<TCPUMonitor> monitor;
};

TEST_F(CpuMonitorTest, BreakpointStopsRunAndStepGoOn) {
  M().CPUBreakpoints[kStart] = 1;
  M().CPUBreakpoints[kSub] = 1;
  Call(kStart);
  ASSERT_TRUE(RunToBreak());
  EXPECT_EQ(M().CPU.PC, kStart);
  EXPECT_EQ(monitor->WasRunning, 1);
  EXPECT_EQ(M().CPUWindowLive, 1);
  EXPECT_FALSE(monitor->RunReadsStop());
  EXPECT_TRUE(monitor->RunEnabled());
  EXPECT_TRUE(monitor->SteppingEnabled());
  // Step from the breakpoint: exactly one instruction.
  monitor->Step([this] { M().RunFrame(); });
  EXPECT_EQ(M().CPU.PC, kCall);
  EXPECT_EQ(M().CPU.A, 65);
  // Run from there goes on to the next breakpoint.
  monitor->RunOrStop();
  EXPECT_EQ(M().CPU.Running, 1);
  ASSERT_TRUE(RunToBreak());
  EXPECT_EQ(M().CPU.PC, kSub);
}

TEST_F(CpuMonitorTest, StepOverRunToAndExitFuncPastRestartsAndInterrupts) {
  M().CPUBreakpoints[kCall] = 1;
  Call(kStart);
  ASSERT_TRUE(RunToBreak());
  ASSERT_EQ(M().CPU.PC, kCall);
  // Step Over the CALL: the target is the next address row (after the blank
  // row that follows a CALL).
  EXPECT_EQ(monitor->View.CursorAddress, kCall);
  EXPECT_EQ(monitor->View.StepOverTarget(), kAfter);
  monitor->StepOver();
  ASSERT_TRUE(RunToBreak());
  EXPECT_EQ(M().CPU.PC, kAfter);
  EXPECT_EQ(M().CPU.BC, 0);           // the routine ran whole
  EXPECT_EQ(M().CPUBreakpoints[kAfter], 0);  // the temporary target is gone
  // Run To the cursor line.
  monitor->View.CursorAddress = kReturn;
  monitor->RunTo();
  ASSERT_TRUE(RunToBreak());
  EXPECT_EQ(M().CPU.PC, kReturn);

  // Exit Func from inside the routine: it calls RST 10h and is interrupted
  // in its loop, yet stops only when it returns to its caller.
  M().CPUBreakpoints[kCall] = 0;
  M().CPUBreakpoints[kSub] = 1;
  monitor->RunOrStop();
  EXPECT_FALSE(RunToBreak());  // back in BASIC: the editor waits; call it again
  Call(kStart);
  ASSERT_TRUE(RunToBreak());
  ASSERT_EQ(M().CPU.PC, kSub);
  monitor->ExitFunc();
  ASSERT_TRUE(RunToBreak());
  EXPECT_EQ(M().CPU.PC, kAfter);
  EXPECT_EQ(M().CPU.BC, 0);
  (void)kWait;
}

TEST_F(CpuMonitorTest, HaltWithInterruptsOffBreaksAndStepRunsTheHaltAgain) {
  Call(kHalts);
  ASSERT_TRUE(RunToBreak());
  EXPECT_EQ(M().CPU.PC, kHalts + 1);
  EXPECT_EQ(M().CPU.Halted, 1);
  monitor->Step([this] { M().RunFrame(); });
  EXPECT_EQ(M().CPU.PC, kHalts + 1);
  EXPECT_EQ(M().CPU.Halted, 1);
}

TEST_F(CpuMonitorTest, GetEditValueReadsRegistersSymbolsAndNumbers) {
  M().CPU.HL = 0x1234;
  symbols.LoadAsmSymbols({"40000,MOVED"});
  // A re-assembly moved the label upwards: the cleared entry must not match.
  symbols.ClearSymbols(16384, 65535);
  symbols.LoadAsmSymbols({"50000,MOVED"});
  struct Row {
    const char* text;
    int32_t maximum;
    int32_t value;
    const char* message;
  };
  const Row rows[] = {
      {"HL", 65535, 0x1234, ""},
      {"hl", 65535, 0x1234, ""},
      {"moved", 65535, 50000, ""},
      {"START", 65535, 0, ""},
      {"$FFFF", 65535, 65535, ""},
      {"23296", 65535, 23296, ""},
      {"65536", 65535, -1, "Invalid value for Display Address.\rValues may range from 0 to 65535 ($FFFF)."},
      {"nonsense", 65535, -1, "Invalid value for Display Address.\rValues may range from 0 to 65535 ($FFFF)."},
      {"200", 128, -1, "Invalid value for Display Address.\rValues may range from 0 to 128 ($80)."},
      {"3", 2, -1, "Invalid value for Display Address.\rValues may range from 0 to 2."},
  };
  for (const Row& r : rows) {
    const TEditValue v = GetEditValue(M(), monitor->Symbols, r.text, r.maximum, "Display Address");
    EXPECT_EQ(v.Value, r.value) << r.text;
    EXPECT_EQ(v.Message, r.message) << r.text;
    if (r.value >= 0) {
      EXPECT_EQ(v.EditText, std::to_string(r.value));
    }
  }
  EXPECT_EQ(GetEditValue(M(), monitor->Symbols, "65536", 65535, "x").EditText, "65536");
}

TEST_F(CpuMonitorTest, PartialRegisterEditKeepsTheEarlierRegisters) {
  std::array<std::string, kRegisterEdits> texts = {"$8000", "1", "2", "3", "4", "5", "70000", "7",
                                                   "8",     "9", "10", "11", "$3F85", "1"};
  std::string message;
  std::array<std::string, kRegisterEdits> shown;
  const uint16_t sp = M().CPU.SP;
  EXPECT_EQ(monitor->ApplyRegisterEdits(texts, true, &message, &shown), 6);
  EXPECT_EQ(message, "Invalid value for Register IY.\rValues may range from 0 to 65535 ($FFFF).");
  EXPECT_EQ(M().CPU.PC, 0x8000);
  EXPECT_EQ(M().CPU.IX, 5);
  EXPECT_EQ(M().CPU.SP, sp);
  EXPECT_EQ(shown[6], "70000");
  texts[6] = "6";
  M().CPU.IFF = 0;
  EXPECT_EQ(monitor->ApplyRegisterEdits(texts, true, &message, &shown), -1);
  EXPECT_EQ(M().CPU.IY, 6);
  EXPECT_EQ(M().CPU.I, 0x3F);
  EXPECT_EQ(M().CPU.RBit7, 0x80);  // IR sets R and its bit 7 as LD R,A does
  EXPECT_EQ(RegisterValue(M(), 12), 0x3F85);
  EXPECT_EQ(M().CPU.IntMode, 1);
  EXPECT_EQ(M().CPU.IFF, 1);
  monitor->SetFlags({true, false, false, false, false, false, false, true});
  EXPECT_EQ(M().CPU.F, 0x81);
}

TEST_F(CpuMonitorTest, RowsKeysWheelClicksAndLinks) {
  TCPUView& v = monitor->View;
  symbols.LoadAsmSymbols({"32775,ROUTINE"});
  M().CPU.PC = kStart;
  v.CentreOnPC();
  v.PaintView(nullptr, nullptr);
  // Rows: the cursor line, the CALL, a blank row after it, the label of ROUTINE.
  const auto row = [&](int32_t address) {
    return static_cast<int>(std::find(v.LineAddrs.begin(), v.LineAddrs.end(), address) - v.LineAddrs.begin());
  };
  const int startRow = row(kStart);
  ASSERT_LT(startRow, static_cast<int>(v.LineAddrs.size()));
  EXPECT_EQ(v.CursorRow, startRow);
  EXPECT_EQ(row(kCall), startRow + 1);
  EXPECT_EQ(v.LineAddrs[static_cast<size_t>(startRow + 2)], -1);  // blank after CALL
  EXPECT_EQ(row(kAfter), startRow + 3);
  EXPECT_EQ(v.LineAddrs[static_cast<size_t>(row(kSub) - 1)], -1);  // the label row
  EXPECT_EQ(v.LineRecs[static_cast<size_t>(row(kCall))].Target, kSub);

  // Keys: Down skips the blank row, Up comes back.
  v.Key(ViewKey::Down);
  v.PaintView(nullptr, nullptr);
  EXPECT_EQ(v.CursorAddress, kCall);
  v.Key(ViewKey::Down);
  v.PaintView(nullptr, nullptr);
  EXPECT_EQ(v.CursorAddress, kAfter);
  v.Key(ViewKey::Up);
  v.PaintView(nullptr, nullptr);
  EXPECT_EQ(v.CursorAddress, kCall);
  // A click on the blank row below the cursor goes down to the next address.
  v.Click(10, (row(kCall) + 1) * kRowHeight + 2);
  EXPECT_EQ(v.CursorAddress, kAfter);
  v.PaintView(nullptr, nullptr);

  // The CALL's operand is a link: hovering shows its target, clicking follows it.
  const TOperandInfo& call = v.LineRecs[static_cast<size_t>(row(kCall))];
  const int y = row(kCall) * kRowHeight + 3;
  EXPECT_EQ(v.LinkAt(kGutterWidth + 8 * call.Column, y), kSub);
  EXPECT_EQ(v.LinkAt(kGutterWidth + 8 * (call.Column + call.Width), y), -1);
  v.Click(kGutterWidth + 8 * call.Column + 3, y);
  EXPECT_EQ(v.CursorAddress, kSub);
  EXPECT_EQ(v.History.back(), std::to_string(kStart));
  v.Back();
  EXPECT_EQ(v.CursorAddress, kStart);

  // Wheel: ten bytes a notch, not below 0.
  const uint16_t top = v.TopAddress;
  v.Wheel(true);
  EXPECT_EQ(v.TopAddress, top + 10);
  v.TopAddress = 4;
  v.Wheel(false);
  EXPECT_EQ(v.TopAddress, 0);

  // Double click toggles: a Run To target (bit 1 only) is cleared.
  v.CursorAddress = kAfter;
  M().CPUBreakpoints[kAfter] = 2;
  v.ToggleBreakpoint();
  EXPECT_EQ(M().CPUBreakpoints[kAfter], 0);
  v.ToggleBreakpoint();
  EXPECT_EQ(M().CPUBreakpoints[kAfter], 1);
}

// Where the bytes above an address would run over it, a line still starts
// at PC, at a breakpoint, at a named address and at the address gone to:
// decoding backs off until it lands there, or the bytes above show as data.
TEST_F(CpuMonitorTest, LinesStartAtPCBreakpointsLabelsAndTheAddressGoneTo) {
  constexpr uint16_t kAt = 0x9000;
  TCPUView& v = monitor->View;
  // The address of the line above the line at address (-1: none there).
  const auto lineAbove = [&](int32_t address) {
    v.PaintView(nullptr, nullptr);
    auto row = std::find(v.LineAddrs.begin(), v.LineAddrs.end(), address);
    if (row == v.LineAddrs.end()) return -1;
    while (row != v.LineAddrs.begin() && *--row == -1) {
    }
    return *row;
  };
  enum class Anchor { PC, Breakpoint, Label, GoneTo };
  for (Anchor anchor : {Anchor::PC, Anchor::Breakpoint, Anchor::Label, Anchor::GoneTo}) {
    SCOPED_TRACE(static_cast<int>(anchor));
    std::fill(M().Memory.begin() + kAt - 300, M().Memory.begin() + kAt + 8, 0);
    M().Memory[kAt - 1] = 0x3E;  // LD A,n: its operand would be the byte at the address
    M().CPUBreakpoints.fill(0);
    symbols.ClearSymbols(0x4000, 0xFFFF);
    M().CPU.PC = 0;
    v.ViewAddress = 0;
    switch (anchor) {
      case Anchor::PC: M().CPU.PC = kAt; break;
      case Anchor::Breakpoint: M().CPUBreakpoints[kAt] = 1; break;
      case Anchor::Label: symbols.LoadAsmSymbols({std::to_string(kAt) + ",HERE"}); break;
      case Anchor::GoneTo: v.JumpTo(kAt); break;
    }
    v.TopAddress = kAt - 21;
    EXPECT_EQ(lineAbove(kAt), kAt - 1) << "no line at the address, or none above it";
  }
  // LD A,3Eh over and over, an odd number of bytes from where decoding
  // starts: one byte further up it lands on PC.
  std::fill(M().Memory.begin() + kAt - 300, M().Memory.begin() + kAt, 0x3E);
  M().CPU.PC = kAt;
  v.TopAddress = kAt - 21;
  EXPECT_EQ(lineAbove(kAt), kAt - 2);

  // The byte above, as data, in both number modes.
  TDisassembler d(M().Memory, symbols);
  for (bool hex : {false, true}) {
    d.HexValues = hex;
    uint16_t a = kAt - 1;
    TOperandInfo info;
    const std::string line = d.DisassembleLine(a, info, 1);
    EXPECT_EQ(line.substr(hex ? 22 : 27), hex ? "DEFB $3E" : "DEFB 62");
    EXPECT_EQ(a, kAt);
    EXPECT_EQ(info.Target, -1);
  }
}

}  // namespace
}  // namespace talvoc::debugger
