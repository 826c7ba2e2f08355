// The listing editor on a 40 KB program of varied lines, painted with the
// real ROM's character set: rebuilding the listing from memory and laying
// it out and drawing it, one keystroke from key to repainted image (undo
// record, edit, layout, Syntax Helper, scroll and draw), and Undo and Redo
// with a full list of records of a 128K machine.
// Target for each: well under 16 ms (one frame).
#include <benchmark/benchmark.h>

#include "table.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "core/system_variables.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "files/settings.h"
#include "ide/listing_editor.h"
#include "platform/file_io.h"

namespace {

using namespace talvoc;

// Lines of every kind, put together from parts so that no two neighbours
// are alike: statements, expressions, strings, colours, REMs, numbers.
std::string VariedLine(std::mt19937& random) {
  static const char* statements[] = {
      "PRINT AT %r,%c;\"Score: \";s;TAB 20;h$",
      "LET %v=%v*%n+INT (RND*%n)",
      "IF %v>%n AND %v<%n THEN GO TO %l",
      "FOR %v=1 TO %n STEP 2: NEXT %v",
      "GO SUB %l",
      "REM %w %w %w",
      "BEEP 0.%n,%n",
      "INK %i: PAPER %i: BORDER %i",
      "DATA %n,%n,%n,\"%w\",%n",
      "LET a$=\"%w\"+STR$ %v+CHR$ 13",
      "PLOT %r,%c: DRAW %n,-%n,PI/%i",
      "DIM %v(%n,%i)",
      "INPUT \"%w? \";%v",
      "POKE %l,PEEK (%l+1)",
      "PRINT %v;\" \";SIN %v;\" \";SQR ABS %v",
      "IF INKEY$=\"%w\" THEN LET %v=%v-1",
      "RANDOMIZE USR %l",
      "CIRCLE %r,%c,%i",
      "READ %v,%v: RESTORE %l",
      "PRINT #0;\"%w %w\": PAUSE %n",
  };
  static const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
  static const char* vars[] = {"a", "b", "x", "y", "score", "lives", "n", "t"};
  std::string out;
  const int count = 1 + static_cast<int>(random() % 3);
  for (int k = 0; k < count; ++k) {
    if (k) out += ": ";
    for (const char* p = statements[random() % std::size(statements)]; *p; ++p) {
      if (*p != '%') {
        out += *p;
        continue;
      }
      switch (*++p) {
        case 'r': out += std::to_string(random() % 22); break;
        case 'c': out += std::to_string(random() % 32); break;
        case 'i': out += std::to_string(random() % 8); break;
        case 'n': out += std::to_string(random() % 1000); break;
        case 'l': out += std::to_string(10 + random() % 9000); break;
        case 'v': out += vars[random() % std::size(vars)]; break;
        case 'w': out += words[random() % std::size(words)]; break;
      }
    }
  }
  return out;
}

// A machine holding about 40 KB of program (PROG at 23755) and the real
// 48K ROM, whose character set the listing is painted with. Null without
// the ROM image.
std::unique_ptr<Machine> MakeProgram() {
  auto rom = platform::ReadWholeFile(std::string(TALVOC_ROM_DIR) + "/48.rom", 0x4000);
  if (!rom || rom->size() != 0x4000) return nullptr;
  auto m = std::make_unique<Machine>();
  std::copy(rom->begin(), rom->end(), m->Rom48Image.begin());
  std::copy(rom->begin(), rom->end(), m->Memory.begin());
  basic::ExactLiteralConverter conv;
  std::mt19937 random(40960);
  std::string area;
  for (int line = 10; area.size() < 40000; line += 2) {
    auto body = basic::InsertHiddenNumbers(basic::TokeniseLine(VariedLine(random)), conv);
    if (!body) continue;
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
  if (!m) {
    state.SkipWithError("48.rom not found (TALVOC_ROM_DIR)");
    return;
  }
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
  // The painted picture must hold the ROM's glyphs: more than one colour.
  const uint32_t* px = reinterpret_cast<const uint32_t*>(editor.Image.Bits());
  const size_t n = static_cast<size_t>(editor.Image.Height()) * editor.Image.BytesPerLine() / 4;
  if (std::all_of(px, px + n, [&](uint32_t v) { return v == px[0]; })) state.SkipWithError("nothing was painted");
}
BENCHMARK(BM_RebuildAndLayout40K)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToRepaint40K(benchmark::State& state) {
  auto m = MakeProgram();
  if (!m) {
    state.SkipWithError("48.rom not found (TALVOC_ROM_DIR)");
    return;
  }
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

// Undo and Redo with a full list of records of a 128K machine, whose
// eight banks are kept besides 4000h-FFFFh: each step puts back the RAM and
// the listing of a moment. The records share what a change left alone, so
// the list holds little more than one page a record.
void BM_UndoRedo128K(benchmark::State& state) {
  auto m = MakeProgram();
  if (!m) {
    state.SkipWithError("48.rom not found (TALVOC_ROM_DIR)");
    return;
  }
  m->Rom128Loaded = 1;
  Settings settings;
  ide::ListingEditor editor(*m, settings);
  editor.SetViewSize(800, 600);
  editor.RebuildListing();
  // Each change pokes a byte of another bank.
  for (size_t i = 0; i < ide::kUndoLimit; ++i) {
    ide::UndoStep step(editor);
    m->Bank(static_cast<int>(i))[i] ^= 0xFF;
  }
  if (editor.UndoCount() != ide::kUndoLimit) state.SkipWithError("the changes were not undo steps");
  bool back = true;
  for (auto _ : state) {
    if (back)
      editor.Undo();
    else
      editor.Redo();
    back = !back;
    benchmark::DoNotOptimize(editor.EditText.data());
  }
  state.counters["records_MB"] = static_cast<double>(editor.UndoBytesHeld()) / (1 << 20);
}
BENCHMARK(BM_UndoRedo128K)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_RebuildAndLayout40K", "Listing editor: 40 KB listing rebuilt, laid out and drawn", 16e-3},
      {"BM_KeystrokeToRepaint40K", "Listing editor: keystroke to repainted image, 40 KB program", 16e-3},
      {"BM_UndoRedo128K", "Listing editor: Undo or Redo, 1000 records of a 128K machine, 40 KB program", 16e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
