// The expression evaluator, which watches and breakpoint conditions run on
// every executed statement: time per evaluation against a booted 48K machine
// holding a few variables.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "core/machine.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::basic;

namespace {

std::optional<std::vector<uint8_t>> Rom48() {
  auto rom = platform::ReadWholeFile(std::string(TALVOC_ROM_DIR) + "/48.rom");
  if (!rom) rom = platform::ReadWholeFile("/usr/share/spectrum-roms/48.rom");
  if (rom && rom->size() != 0x4000) rom.reset();
  return rom;
}

// Adds a variable record at the end of the variables area (VARS stays).
void AddVariable(Machine& m, const std::string& record) {
  const uint16_t end = static_cast<uint16_t>(m.GetWord(sysvar::E_LINE) - 1);  // the 128
  MoveAreaAndPointers(m, end, static_cast<int32_t>(record.size()), end + 1u);
  std::copy(record.begin(), record.end(), m.Memory.begin() + end);
}

struct Setup {
  std::unique_ptr<Machine> live;
  std::unique_ptr<ExpressionEvaluator> eval;
};

// A machine booted from the ROM into its editor, with a = 7 and a$ = "hello".
std::optional<Setup> Boot(benchmark::State& state) {
  auto rom = Rom48();
  if (!rom) {
    state.SkipWithError("48.rom not found");
    return std::nullopt;
  }
  Setup s{std::make_unique<Machine>(), std::make_unique<ExpressionEvaluator>(*rom)};
  Machine& m = *s.live;
  std::copy(rom->begin(), rom->end(), m.Rom48Image.begin());
  m.ResetMachine();
  m.BuildEmulationLUTs();
  m.CPU.Running = 1;
  for (int f = 0; f < 300; ++f) {
    m.RunFrame();
    m.EndFrame();
  }
  std::string number = "\x61";  // a
  number += FloatToSpectrum(7);
  AddVariable(m, number);
  AddVariable(m, std::string("\x41\x05\x00hello", 8));  // a$
  return s;
}

void Evaluate(benchmark::State& state, const char* text, bool fresh) {
  auto s = Boot(state);
  if (!s) return;
  TExpression e(text);
  s->eval->EvaluateExpression(*s->live, e);
  if (e.ResultKind == rkError) return state.SkipWithError(e.ResultText.c_str());
  for (auto _ : state) {
    if (fresh) e.SetText(text);
    s->eval->EvaluateExpression(*s->live, e);
    benchmark::DoNotOptimize(e.Value);
  }
}

// A watch or condition: the record is already checked, only the run pass.
void BM_EvalCondition(benchmark::State& state) { Evaluate(state, "a>5 AND a<10", false); }
void BM_EvalNumber(benchmark::State& state) { Evaluate(state, "a*2+1", false); }
void BM_EvalString(benchmark::State& state) { Evaluate(state, "a$(2 TO 4)+STR$ a", false); }
// A new expression: tokenising, the syntax pass and the run pass.
void BM_EvalFirstTime(benchmark::State& state) { Evaluate(state, "a*2+1", true); }

BENCHMARK(BM_EvalCondition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalFirstTime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
