// The listing editor on a 40 KB program: rebuilding the listing from memory
// and laying it out and drawing it, and one keystroke from key to repainted
// image (undo record, edit, layout, Syntax Helper, scroll and draw).
// Target for both: well under 16 ms (one frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/system_variables.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "files/settings.h"
#include "ide/listing_editor.h"

namespace {

using namespace talvoc;

// A machine holding about 40 KB of program (PROG at 23755).
std::unique_ptr<Machine> MakeProgram() {
  auto m = std::make_unique<Machine>();
  basic::ExactLiteralConverter conv;
  std::string area;
  const char* bodies[] = {
      "FOR i=1 TO 10: PRINT AT i,0;\"Line \";i;\" of the table\": NEXT i",
      "IF a>b THEN LET c=a*2+b/3: GO SUB 1000",
      "LET score=score+INT (RND*100): BEEP 0.1,score/10",
      "REM the main loop: keep it short",
      "PRINT INK 2;PAPER 6;\"Result: \";score;TAB 20;hi$",
  };
  for (int line = 10; area.size() < 40000; line += 2) {
    auto body = basic::InsertHiddenNumbers(basic::TokeniseLine(bodies[line % 5]), conv);
    std::string rec;
    rec.push_back(static_cast<char>(line >> 8));
    rec.push_back(static_cast<char>(line & 0xFF));
    const size_t len = body->size() + 1;
    rec.push_back(static_cast<char>(len & 0xFF));
    rec.push_back(static_cast<char>(len >> 8));
    rec += *body;
    rec.push_back('\r');
    area += rec;
  }
  const uint16_t prog = 23755;
  std::copy(area.begin(), area.end(), m->Memory.begin() + prog);
  uint16_t a = static_cast<uint16_t>(prog + area.size());
  m->PutWord(sysvar::PROG, prog);
  m->PutWord(sysvar::VARS, a);
  m->Memory[a++] = 0x80;
  m->PutWord(sysvar::E_LINE, a);
  m->PutWord(sysvar::K_CUR, a);
  m->Memory[a++] = 13;
  m->Memory[a++] = 0x80;
  for (uint16_t sv : {sysvar::WORKSP, sysvar::STKBOT, sysvar::STKEND}) m->PutWord(sv, a);
  m->CPU.SP = 0xFF40;
  m->EmuState = esNormal;
  return m;
}

void BM_RebuildAndLayout40K(benchmark::State& state) {
  auto m = MakeProgram();
  Settings settings;
  ide::ListingEditor editor(*m, settings);
  editor.SetViewSize(800, 600);
  editor.RebuildListing();
  for (auto _ : state) {
    editor.EditText = "\r";
    editor.RebuildListing();
    editor.DrawListing(true);
    benchmark::DoNotOptimize(editor.Image.Bits());
  }
  state.counters["listing_bytes"] = static_cast<double>(editor.EditText.size());
}
BENCHMARK(BM_RebuildAndLayout40K)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToRepaint40K(benchmark::State& state) {
  auto m = MakeProgram();
  Settings settings;
  settings.Opt_Predictive = false;
  ide::ListingEditor editor(*m, settings);
  editor.SetViewSize(800, 600);
  editor.RebuildListing();
  // The cursor in the middle of the program, at the end of a line.
  const int middle = ide::LineEndOf(editor.EditText, ide::TextLength(editor.EditText) / 2);
  editor.UpdateCursorPos(middle, false);
  editor.DrawListing(true);
  bool type = true;
  for (auto _ : state) {
    // One key per iteration: a letter, then Backspace to take it away.
    if (type)
      editor.EditorKeyDown('X', {}, 'x');
    else
      editor.EditorKeyDown(ide::VkBack, {});
    type = !type;
    benchmark::DoNotOptimize(editor.Image.Bits());
  }
}
BENCHMARK(BM_KeystrokeToRepaint40K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
