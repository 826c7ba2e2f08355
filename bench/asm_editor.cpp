// The z80 Assembler window on a 10,000-line source of labels, instructions,
// strings and comments: a full repaint of a 1280 x 800 view (target < 8 ms),
// one keystroke from key to repainted view (< 16 ms), and To Memory of the
// source with its symbols handed on (< 30 ms), its bytes checked against
// pasmo's (the reference assembler, run as a program). Then Edit > Paste of
// a 1 MB source against File > Open of the same source as a file: at most
// 1.5 times as long.
#include <benchmark/benchmark.h>

#include "table.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QKeyEvent>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "assembler/asm_output.h"
#include "assembler/ui/asm_editor_window.h"
#include "core/machine.h"
#include "files/settings.h"
#include "platform/file_io.h"

namespace {

using namespace talvoc;

// Every tenth line a label; jumps back and forward, data with strings,
// comments of several words.
AsmText MakeSource() {
  AsmText lines = {"        ORG 32768"};
  for (int i = 0; lines.size() < 10000; ++i) {
    const std::string here = "LBL" + std::to_string(i);
    const std::string ahead = "LBL" + std::to_string(i + 3);
    lines.push_back(here + ":  LD A,(IX+" + std::to_string(i % 100) + ")   ; fetch the next value");
    lines.push_back("        CP 0FFh");
    lines.push_back("        JR Z," + here);
    lines.push_back("        LD HL," + (i + 3 < 1000 ? ahead : here));
    lines.push_back("        DEFB \"Text \",13,%1010");
    lines.push_back("        ADD A,$1F      ; a comment with words in it");
    lines.push_back("        LD (HL),A");
    lines.push_back("        JP NC," + here);
    lines.push_back("        PUSH BC");
    lines.push_back("        POP BC");
  }
  lines.resize(10000);
  return lines;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_asm_editor";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never destroyed: torn down among the exit handlers, after Qt's own
  // statics, it crashed the bench at its end.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct EditorWindow {
  Machine m;
  Settings options;
  std::unique_ptr<ui::TASMEditorWindow> window;
  EditorWindow() {
    App();
    // The ROM's character set draws the text.
    const auto rom = platform::ReadWholeFile(std::filesystem::path(TALVOC_ROM_DIR) / "48.rom");
    if (!rom || rom->size() != 0x4000) {
      std::fprintf(stderr, "no 48K ROM image in %s\n", TALVOC_ROM_DIR);
      std::abort();
    }
    std::copy(rom->begin(), rom->end(), m.Memory.begin());
    window = std::make_unique<ui::TASMEditorWindow>(m, options);
    window->OpenAsmText("bench.asm", MakeSource(), true);
    window->show();
    window->View()->setFixedSize(1280, 800);
    QApplication::processEvents();
    window->View()->setFocus();
  }
};

void CheckDrawn(ui::TASMEditorWindow& w) {
  const platform::TFastDIB& dib = w.Bitmap();
  if (dib.Width() < 1280 || dib.Height() < 800) {
    std::fprintf(stderr, "view not 1280 x 800: %d x %d\n", dib.Width(), dib.Height());
    std::abort();
  }
  const uint32_t paper = dib.ScanLine32(0)[dib.Width() - 1];
  int inked = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 400; ++x) inked += dib.ScanLine32(y)[x] != paper;
  if (inked < 1000) {
    std::fprintf(stderr, "nothing drawn (%d pixels)\n", inked);
    std::abort();
  }
}

void BM_FullRepaint1280x800(benchmark::State& state) {
  EditorWindow e;
  e.window->Current()->TopLine = 5000;
  for (auto _ : state) {
    e.window->PaintEditor(true);
    e.window->View()->repaint();
  }
  CheckDrawn(*e.window);
}
BENCHMARK(BM_FullRepaint1280x800)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToRepaint10000Lines(benchmark::State& state) {
  EditorWindow e;
  e.window->GotoSourceLine(5000, 9, {});
  int n = 0;
  for (auto _ : state) {
    // A character, then Backspace: the text stays the same length.
    const bool type = (n++ & 1) == 0;
    QKeyEvent key(QEvent::KeyPress, type ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                  type ? QStringLiteral("x") : QString());
    QApplication::sendEvent(e.window->View(), &key);
    e.window->View()->repaint();
  }
  if (e.window->Current()->Lines.size() != 10000 || !e.window->Current()->Modified) {
    std::fprintf(stderr, "the keys did not edit the text\n");
    std::abort();
  }
  CheckDrawn(*e.window);
}
BENCHMARK(BM_KeystrokeToRepaint10000Lines)->Unit(benchmark::kMillisecond);

// pasmo's bytes for the source (the reference assembler, run once as a
// program); empty when it could not run.
std::vector<uint8_t> PasmoBytes(const AsmText& source) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("talvoc_bench_asm_editor_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "bench.asm", binary = dir / "bench.bin";
  platform::WriteFileAtomic(file, std::string_view(asmedit::JoinAsmSource(source, asmedit::LineEnding::LF)));
  const std::string command = "pasmo --bin " + file.string() + " " + binary.string() + " >/dev/null 2>&1";
  std::vector<uint8_t> bytes;
  if (std::system(command.c_str()) == 0)
    if (auto read = platform::ReadWholeFile(binary)) bytes = std::move(*read);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return bytes;
}

void BM_ToMemory10000LinesWithSymbols(benchmark::State& state) {
  const std::vector<asmedit::AsmSourceCopy> tabs = {{"bench.asm", MakeSource()}};
  Machine m;
  size_t symbols = 0;
  int32_t end = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> memory(m.Memory.begin() + 0x4000, m.Memory.end());
    const asmedit::AssemblyResult r = asmedit::AssembleTab(tabs, 0, memory);
    if (!r.Ok) {
      std::fprintf(stderr, "assembly failed at line %d: %s\n", r.ErrorLine, r.ErrorMessage.c_str());
      std::abort();
    }
    asmedit::CopyRunsToMemory(r, m.Memory.data());
    std::vector<std::string> own;
    symbols = asmedit::DistributeSymbols(r, {"bench.asm"}, {&own}).size();
    end = r.HighestWritten;
  }
  // What To Memory wrote must be what the reference assembler makes of the source.
  const std::vector<uint8_t> theirs = PasmoBytes(tabs[0].Lines);
  const std::vector<uint8_t> ours(m.Memory.begin() + 32768, m.Memory.begin() + std::max(end, 32768));
  if (symbols != 1000 || theirs.empty() || ours != theirs) {
    std::fprintf(stderr, "unexpected result: %zu symbols; %zu bytes in memory, pasmo's %zu%s\n", symbols, ours.size(),
                 theirs.size(), theirs.empty() ? " (is pasmo installed?)" : ours != theirs ? ", not the same" : "");
    state.SkipWithError("To Memory's bytes differ from pasmo's");
  }
}
BENCHMARK(BM_ToMemory10000LinesWithSymbols)->Unit(benchmark::kMillisecond);

// A source of 1 MB: the 10,000 lines four times over, each copy's labels
// its own (4,000 of them).
AsmText MakeLargeSource() {
  const AsmText once = MakeSource();
  AsmText lines;
  for (int copy = 0; copy < 4; ++copy)
    for (const std::string& line : once)
      lines.push_back(copy == 0 || line.rfind("LBL", 0) != 0 ? line : "C" + std::to_string(copy) + line);
  return lines;
}

// The large source as a file and as the clipboard's text, and what the tab
// must hold after either: its lines and its labels.
struct LargeSource {
  AsmText lines = MakeLargeSource();
  std::string text = asmedit::JoinAsmSource(lines, asmedit::LineEnding::LF);
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("talvoc_bench_large_" + std::to_string(::getpid()) + ".asm");
  LargeSource() { platform::WriteFileAtomic(file, std::string_view(text)); }
  ~LargeSource() {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  // The tab holds the source (and, after a paste, the empty line it was pasted above).
  bool Holds(ui::TASMEditorWindow& w) const {
    const asmedit::TAsmFile& f = *w.Current();
    const size_t n = lines.size();
    return (f.Lines.size() == n || (f.Lines.size() == n + 1 && f.Lines[n].empty())) &&
           std::equal(lines.begin(), lines.end(), f.Lines.begin()) && w.SymbolBrowser()->count() == 4000 &&
           w.SymbolBrowser()->item(3999)->text() == QStringLiteral("C3LBL999");
  }
};

// The current tab emptied, as a new one is, before each paste or open.
void EmptyTab(ui::TASMEditorWindow& w) {
  w.Current()->SetText({});
  w.Current()->Modified = false;
  QApplication::processEvents();
}

// Edit > Paste of the 1 MB source into an empty tab: its lines, its labels
// in the symbol browser, the view drawn.
void BM_Paste1MBSource(benchmark::State& state) {
  EditorWindow e;
  const LargeSource source;
  QApplication::clipboard()->setText(QString::fromLatin1(source.text.data(), static_cast<qsizetype>(source.text.size())));
  for (auto _ : state) {
    state.PauseTiming();
    EmptyTab(*e.window);
    state.ResumeTiming();
    e.window->MenuItemClick(ui::TASMEditorWindow::tagPaste, nullptr);
    QApplication::processEvents();
  }
  if (!source.Holds(*e.window)) state.SkipWithError("the pasted source or its labels are not in the tab");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.text.size()));
}
BENCHMARK(BM_Paste1MBSource)->Unit(benchmark::kMillisecond)->UseRealTime();

// Before each open the tab of the last one is closed and a new one made
// (File > Close, File > New): an open of a file that a tab already holds
// only shows that tab.
void NewTabInPlaceOfCurrent(ui::TASMEditorWindow& w) {
  w.CloseAsmFile();
  w.NewAsmFile();
  QApplication::processEvents();
}

// File > Open of the same source as a file, into the empty tab.
void BM_Open1MBSource(benchmark::State& state) {
  EditorWindow e;
  const LargeSource source;
  for (auto _ : state) {
    state.PauseTiming();
    NewTabInPlaceOfCurrent(*e.window);
    state.ResumeTiming();
    if (!e.window->OpenAsmFile(source.file.string())) {
      state.SkipWithError("the source did not open");
      return;
    }
    QApplication::processEvents();
  }
  if (!source.Holds(*e.window)) state.SkipWithError("the opened source or its labels are not in the tab");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.text.size()));
}
BENCHMARK(BM_Open1MBSource)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_FullRepaint1280x800", "z80 Assembler window: full repaint of a 1280 x 800 view, 10,000-line source", 8e-3},
      {"BM_KeystrokeToRepaint10000Lines", "z80 Assembler window: keystroke to repainted view, 10,000 lines", 16e-3},
      {"BM_ToMemory10000LinesWithSymbols", "z80 Assembler window: To Memory of 10,000 lines, symbols handed on", 30e-3},
      {"BM_Paste1MBSource/real_time", "z80 Assembler window: Paste of a 1 MB source (40,000 lines, 4,000 labels)", 0,
       "BM_Open1MBSource/real_time", "File > Open of it", 1.5},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
