// Expressions evaluated by the 48K ROM on the evaluator's private machine,
// against a live machine booted from the same ROM.
#include "basic/evaluator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "bytes.h"
#include "spectrum48.h"
#include "core/testdata.h"

using namespace talvoc;
using namespace talvoc::basic;
using namespace std::chrono_literals;
using talvoc::testing::B;
using talvoc::testing::LoadRom48;
using talvoc::testing::Spectrum48;

namespace {

// Hooks of the live machine that count every call.
struct CountingTraps : TrapHandler {
  int calls = 0;
  void DoRomTrap(Machine&) override { ++calls; }
};
struct CountingHost : MachineHost {
  int calls = 0;
  void PostMainMessage(MainMessage, uintptr_t, intptr_t) override { ++calls; }
  void RaiseDisplayWindow(Machine&) override { ++calls; }
};
struct CountingDebug : DebugHooks {
  int calls = 0;
  void AddProfileTStates(Machine&, uint32_t) override { ++calls; }
  void ProfileStatementHook(Machine&) override { ++calls; }
};

class Evaluator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rom_ = new std::optional<std::vector<uint8_t>>(LoadRom48());
    if (!*rom_) return;
    booted_ = new Spectrum48(**rom_);
    if (!booted_->Boot()) {
      delete booted_;
      booted_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete booted_;
    delete rom_;
    booted_ = nullptr;
    rom_ = nullptr;
  }

  void SetUp() override {
    if (!*rom_) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
    ASSERT_NE(booted_, nullptr) << "the 48K ROM did not boot";
    live_ = std::make_unique<Spectrum48>(**rom_);
    m().Memory = booted_->m.Memory;
    m().CPU = booted_->m.CPU;
    eval_ = std::make_unique<ExpressionEvaluator>(**rom_, 2000ms);
  }

  Machine& m() { return live_->m; }

  TExpression Eval(std::string_view text) {
    TExpression e(text);
    EXPECT_TRUE(eval_->EvaluateExpression(m(), e)) << text;
    return e;
  }

  // Runs a BASIC command on the live machine.
  void Run(const std::string& command) { ASSERT_TRUE(live_->EnterLine(TokeniseLine(command))) << command; }

  // Machine code at 32768 (below the ROM's RAMTOP, above the BASIC areas).
  void PokeCode(const std::string& code) {
    std::copy(code.begin(), code.end(), m().Memory.begin() + 32768);
  }

  static inline std::optional<std::vector<uint8_t>>* rom_ = nullptr;
  static inline Spectrum48* booted_ = nullptr;
  std::unique_ptr<Spectrum48> live_;
  std::unique_ptr<ExpressionEvaluator> eval_;
};

TEST_F(Evaluator, SameRecordTwice) {
  TExpression e("1+1");
  ASSERT_TRUE(eval_->EvaluateExpression(m(), e));
  EXPECT_EQ(e.ResultKind, rkNumber);
  EXPECT_EQ(e.Value, 2);
  EXPECT_EQ(e.ReportCode, 0);
  EXPECT_TRUE(e.SyntaxChecked);
  EXPECT_EQ(e.Tokens, "1" + B({14, 0, 0, 1, 0, 0}) + "+1" + B({14, 0, 0, 1, 0, 0}));
  ASSERT_TRUE(eval_->EvaluateExpression(m(), e));
  EXPECT_EQ(e.ResultKind, rkNumber);
  EXPECT_EQ(e.Value, 2);

  // Marked as checked with nothing checked: checked first, not the live
  // machine's edit line run.
  TExpression marked("4+4");
  marked.SyntaxChecked = true;
  ASSERT_TRUE(eval_->EvaluateExpression(m(), marked));
  EXPECT_EQ(marked.Value, 8);
}

// After the syntax pass the record holds the line as the ROM completed it:
// the ROM's own 5 bytes for 0.5 (a shade below it), and later evaluations run
// those bytes without checking again.
TEST_F(Evaluator, LaterEvaluationsRunTheRomCompletedLine) {
  const std::string romHalf = B({127, 127, 255, 255, 255});
  TExpression e("0.5");
  ASSERT_TRUE(eval_->EvaluateExpression(m(), e));
  EXPECT_EQ(e.Tokens, "0.5" + B({14}) + romHalf);
  EXPECT_EQ(e.Value, SpectrumToFloat(romHalf));
  EXPECT_NE(e.Value, 0.5L);
  ASSERT_TRUE(eval_->EvaluateExpression(m(), e));
  EXPECT_EQ(e.Value, SpectrumToFloat(romHalf));

  // Only the run pass: the hidden number is what counts.
  e.Tokens = "0.5" + B({14}) + FloatToSpectrum(7);
  ASSERT_TRUE(eval_->EvaluateExpression(m(), e));
  EXPECT_EQ(e.Value, 7);
  // A new text is checked afresh.
  e.SetText("3*3");
  ASSERT_TRUE(eval_->EvaluateExpression(m(), e));
  EXPECT_EQ(e.Value, 9);
}

TEST_F(Evaluator, Results) {
  Run("LET a=5");
  Run("LET a$=\"hi\"");
  // The machines carry no option, so it is on: "." lines of the editor get
  // numbers; expressions never.
  ASSERT_EQ(m().AutoListOption, nullptr);
  struct Case {
    const char* text;
    uint8_t kind;
    long double value;
    const char* result;  // string results, escaped
  };
  const Case cases[] = {
      {"$FF+1", rkNumber, 256, ""},
      {"$ff", rkNumber, 255, ""},
      {"$FFFFFFFF+1", rkNumber, 0, ""},
      {"-$10", rkNumber, -16, ""},
      {"CHR$65", rkString, 0, "A"},
      {"CHR$ 65", rkString, 0, "A"},
      {"STR$1", rkString, 0, "1"},
      {"\"$FF\"", rkString, 0, "$FF"},
      {"a$+\"$1\"", rkString, 0, "hi$1"},
      {".5*2", rkNumber, 1, ""},
      {"a*2+1", rkNumber, 11, ""},
      {"LEN a$", rkNumber, 2, ""},
      {"a>3 AND a<6", rkNumber, 1, ""},
      {"\"ab\"+CHR$ 127+CHR$ 144", rkString, 0, "ab\\*\\a"},
      {"\"x\\a\"", rkString, 0, "x\\a"},
      {"CHR$ 16+CHR$ 2", rkString, 0, "\\{i2}"},
      {"SQR 16", rkNumber, 4, ""},
  };
  for (const Case& c : cases) {
    TExpression e = Eval(c.text);
    EXPECT_EQ(e.ResultKind, c.kind) << c.text << " " << e.ResultText;
    EXPECT_NEAR(static_cast<double>(e.Value), static_cast<double>(c.value), 1e-9) << c.text;
    EXPECT_EQ(e.ResultText, c.result) << c.text;
  }

  // The hexadecimal literal is written back into the text as a decimal.
  TExpression hex("$FF+1");
  ASSERT_TRUE(eval_->EvaluateExpression(m(), hex));
  EXPECT_EQ(hex.Text, "255+1");
}

TEST_F(Evaluator, RomReports) {
  struct Case {
    const char* text;
    uint8_t code;
    const char* title;
    int position;  // in the line as the ROM left it (hidden numbers included)
  };
  const Case cases[] = {
      {"zz", 1, "2 Variable not found", 2},
      {"1+", 11, "C Nonsense in BASIC", 8},
      {"(1", 11, "C Nonsense in BASIC", 8},
      {"2+2)", 11, "C Nonsense in BASIC", 15},  // more text after the expression
      {"1/0", 5, "6 Number too big", 15},
      {"\"a\"+1", 11, "C Nonsense in BASIC", 11},
      {"", 11, "C Nonsense in BASIC", 0},
      {"CHR$ 300", 10, "B Integer out of range", 10},
  };
  for (const Case& c : cases) {
    TExpression e = Eval(c.text);
    EXPECT_EQ(e.ResultKind, rkError) << c.text;
    EXPECT_EQ(e.ReportCode, c.code) << c.text;
    EXPECT_EQ(e.ResultText, c.title) << c.text;
    EXPECT_EQ(e.Value, c.position) << c.text;
  }
  // A run-time report leaves the record checked; a syntax error does not.
  EXPECT_TRUE(Eval("zz").SyntaxChecked);
  EXPECT_FALSE(Eval("1+").SyntaxChecked);
  EXPECT_EQ(eval_->EvaluateNumber(m(), "zz", -1), -1);
  EXPECT_EQ(eval_->EvaluateNumber(m(), "\"1\"", -1), -1);
  EXPECT_EQ(eval_->EvaluateNumber(m(), "2*3", -1), 6);
}

TEST_F(Evaluator, RndMovesTheLiveSeedOn) {
  m().PutWord(sysvar::SEED, 12345);
  auto next = [](uint32_t seed) { return (75 * (seed + 1)) % 65537 - 1; };
  const TExpression first = Eval("RND");
  const uint16_t seed1 = m().GetWord(sysvar::SEED);
  EXPECT_EQ(seed1, next(12345));
  EXPECT_EQ(first.Value, seed1 / 65536.0L);
  const TExpression second = Eval("RND");
  EXPECT_NE(first.Value, second.Value);
  EXPECT_EQ(m().GetWord(sysvar::SEED), next(seed1));
  // The live program's next RND continues after them.
  Run("LET r=RND");
  const TExpression r = Eval("r");
  EXPECT_EQ(r.Value, next(next(seed1)) / 65536.0L);
  // Nothing but RND moves it.
  Eval("1+1");
  EXPECT_EQ(m().GetWord(sysvar::SEED), next(next(seed1)));
}

// A machine-code loop called from an expression runs into the time limit;
// the live machine is left as it was, SEED included.
TEST_F(Evaluator, TimeOut) {
  PokeCode(B({0x18, 0xFE}));  // JR -2
  eval_->SetTimeLimit(100ms);
  const auto memory = m().Memory;
  const TCPUState cpu = m().CPU;
  const auto start = std::chrono::steady_clock::now();
  const TExpression e = Eval("USR 32768");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(e.ResultKind, rkError);
  EXPECT_EQ(e.ResultText, kEvalTimedOut);
  EXPECT_EQ(e.Value, 1);
  EXPECT_EQ(e.ReportCode, 0);
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 1000ms);
  EXPECT_TRUE(m().Memory == memory);
  EXPECT_EQ(std::memcmp(&m().CPU, &cpu, sizeof cpu), 0);
}

// The private machine has hooks of its own: nothing of the live machine's
// debugger, profiler, trap dispatcher, host or key queues is touched.
TEST_F(Evaluator, LiveMachineUntouched) {
  CountingTraps traps;
  CountingHost host;
  CountingDebug debug;
  Machine& live = m();
  live.SetTrapHandler(&traps);
  live.SetHost(&host);
  live.SetDebugHooks(&debug);
  live.ProfilingEnabled = 1;
  live.ExitFuncActive = 1;
  live.ExitFuncDepth = 1;  // a RET in the copy would end it
  live.CPUBreakpoints[32768] = 1;
  live.AccessMap.fill(0);
  live.AccessMap[100] = 7;
  live.TypedChars = "ab";
  live.PasteLines = {"10 REM"};
  // The trap opcode, then RET: a NOP here, never the live dispatcher.
  PokeCode(B({0xED, 0x00, 0xC9}));
  const auto memory = live.Memory;
  const auto accessMap = live.AccessMap;
  const TCPUState cpu = live.CPU;

  TExpression e = Eval("USR 32768");
  EXPECT_EQ(e.ResultKind, rkNumber);
  EXPECT_EQ(e.Value, 32768);
  e = Eval("\"ab\"+STR$ PEEK 23672");
  EXPECT_EQ(e.ResultKind, rkString);

  EXPECT_EQ(traps.calls, 0);
  EXPECT_EQ(host.calls, 0);
  EXPECT_EQ(debug.calls, 0);
  EXPECT_EQ(live.CPUBreakHit, 0);
  EXPECT_EQ(live.ExitFuncDepth, 1);
  EXPECT_EQ(live.TrapActive, 0);
  EXPECT_EQ(live.EvaluatorRunning, 0);
  EXPECT_EQ(live.TypedChars, "ab");
  EXPECT_EQ(live.PasteLines, std::vector<std::string>{"10 REM"});
  EXPECT_TRUE(live.AccessMap == accessMap);
  EXPECT_TRUE(live.Memory == memory);
  EXPECT_EQ(std::memcmp(&live.CPU, &cpu, sizeof cpu), 0);
}

// The copy starts from the live registers and system variables whatever
// state they are in.
TEST_F(Evaluator, LiveStatesThatDoNotDisturbIt) {
  m().CPU.Halted = 1;  // stopped on a HALT
  EXPECT_EQ(Eval("1+1").Value, 2);
  m().CPU.Halted = 0;

  m().Memory[sysvar::FLAGX] |= 0x20;  // INPUT
  EXPECT_EQ(Eval("2+3").Value, 5);
  EXPECT_NEAR(static_cast<double>(Eval(".5*2").Value), 1, 1e-9);
  EXPECT_EQ(m().Memory[sysvar::FLAGX] & 0x20, 0x20);
  m().Memory[sysvar::FLAGX] &= ~0x20;

  // Machine code stopped in the monitor: IY elsewhere, stack in the ROM.
  m().CPU.IY = 0x1234;
  m().CPU.SP = 0x0100;
  { TExpression e = Eval("3*3"); EXPECT_EQ(e.Value, 9) << e.ResultText << int(e.ResultKind); }
  EXPECT_EQ(Eval("3*4").Value, 12);  // the private ROM was not written
}

TEST_F(Evaluator, IllegalEvaluations) {
  for (uint8_t iff : {0, 1}) {
    m().CPU.IFF = iff;
    PokeCode(B({0x76}));  // HALT
    TExpression e = Eval("USR 32768");
    EXPECT_EQ(e.ResultKind, rkError);
    EXPECT_EQ(e.ResultText, kEvalIllegal) << int(iff);
    EXPECT_EQ(e.Value, 1);
  }
  // The reset path.
  EXPECT_EQ(Eval("USR 0").ResultText, kEvalIllegal);
  // And it goes on working afterwards.
  EXPECT_EQ(Eval("7-1").Value, 6);

  m().Rom128Paged = 1;
  TExpression e = Eval("1+1");
  EXPECT_EQ(e.ResultKind, rkError);
  EXPECT_EQ(e.ResultText, kEvalUnavailable128k);
  EXPECT_EQ(e.Value, 1);
}

TEST_F(Evaluator, StopRequest) {
  PokeCode(B({0x18, 0xFE}));  // JR -2
  TExpression e("USR 32768");
  e.ResultText = "before";
  int polls = 0;
  eval_->SetPollCallback([&] {
    ++polls;
    EXPECT_TRUE(eval_->Running());
    // Asked again while it runs: refused, the record untouched.
    TExpression nested("1+1");
    EXPECT_FALSE(eval_->EvaluateExpression(m(), nested));
    EXPECT_EQ(nested.ResultText, "");
    eval_->RequestStop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(eval_->EvaluateExpression(m(), e));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(e.ResultText, "before");
  EXPECT_FALSE(eval_->Running());
  eval_->SetPollCallback({});
  EXPECT_EQ(Eval("2*2").Value, 4);
}

}  // namespace
