// The whole program on a virtual X server with a window manager that the
// bench starts and ends itself (its windows, its pump on the window thread,
// its display thread), in rounds that interleave its measures:
//   - fast mode against the headless machine: the same BASIC program (REM
//     fast, then a 200,000-pass FOR loop) opened and run (Run > Run) by the
//     whole program, the display window showing, and entered and RUN on
//     a headless machine driven frame by frame; each run ends when the
//     ROM's editor takes over again, and must end with "0 OK" and the loop
//     variable at 200001. Each is timed from where REM fast took effect
//     (the window runs the frames before it at the Spectrum's own pace, the
//     machine alone unpaced) to its end (goal: the window's run at most
//     5 % longer than the machine's alone);
//   - Tools > Compiler on programs of 1,000 and 5,900 lines of "N PRINT a"
//     (each statement left out and logged), from the command until the Log
//     window shows the last line (goals: under 0.2 s and under 1 s);
//   - File > Open of a 100,000-line .bas of 1.7 MB (lines above 9999 and
//     past the memory, each logged), until the ROM's editor takes over and
//     the Log window shows the last line (goal: under 2 s);
//   - the image importer opening a 48-megapixel JPEG and cancelled: the
//     process's resident memory after the window closed against before the
//     picture was opened (goal: within 16 MiB).
// Needs the ROM images (TALVOC_ROM_DIR) and the data archive the build makes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assembler/ui/asm_editor_window.h"
#include "basic/spectrum_number.h"
#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "core/ui/display_window.h"
#include "debugger/ui/log_window.h"
#include "emulation/headless.h"
#include "files/log.h"
#include "files/settings.h"
#include "files/ui/qt_file_ui.h"
#include "graphics/ui/image_import_form.h"
#include "graphics/ui/scr_paint_form.h"
#include "ide/commands.h"
#include "emulation/rom_files.h"
#include "ide/ui/forms.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/startup.h"
#include "ide/ui/talvo_output.h"
#include "interleaved.h"
#include "platform/file_io.h"
#include "table.h"
#include "virtual_x.h"

using namespace talvoc;
using talvoc::bench::Median;
using talvoc::bench::RowText;
using talvoc::bench::TimeText;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLines[] = {"10 REM fast", "20 FOR i=1 TO 200000: NEXT i"};
constexpr int kRounds = 9;
constexpr int kFastPairs = 3;  // fast-mode runs a round, each with its headless run
// The window's fast-mode run from REM fast on against the machine's alone,
// at most: see the README.
constexpr double kFastRatio = 1.05;

// Message boxes answered without showing them; the file dialog gives the
// file set for it.
class QuietUi : public ui::QtFileUi {
 public:
  std::string chosenFile;
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  MessageResult Ask(std::string_view, std::string_view, MessageButtons, MessageIcon) override {
    return MessageResult::No;
  }
  FileDialogAnswer ShowFileDialog(const FileDialogRequest&) override {
    if (chosenFile.empty()) return {};
    return {true, {chosenFile}, 0};
  }
};

template <typename Pred>
bool WaitFor(Pred pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// This process's resident memory, in MiB.
double ResidentMiB() {
  std::ifstream in("/proc/self/statm");
  double pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The run ended as the program says: report "0 OK" and the loop's variable
// past its limit.
bool RanTheLoop(const Machine& m) {
  if (m.GetByte(sysvar::ERR_NR) != 0xFF) return false;
  std::span<const uint8_t> area = basic::VariablesArea(m);
  for (const basic::VariableRecord& v : basic::VariableRecords(area))
    if (v.kind == basic::VarKind::ForLoop && v.name == "i")
      return basic::SpectrumToFloat(std::string_view(reinterpret_cast<const char*>(area.data() + v.data), 5)) == 200001;
  return false;
}

// A .bas of count lines "N body", numbered from 1.
std::string NumberedLines(int count, const char* body) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + " " + body + "\r\n";
  return text;
}

// A width x height JPEG (quality 90) of gradients and detail in every channel.
bool WriteJpeg(const fs::path& file, int w, int h) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(w), info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3, info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 255 / w);
      row[3 * x + 1] = static_cast<uint8_t>((x ^ y) & 255);
      row[3 * x + 2] = static_cast<uint8_t>(y * 255 / h);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

// The whole program, started as a user starts it, in private folders.
class Program {
 public:
  bool Start(std::string* why) {
    dir_ = fs::temp_directory_path() / ("talvoc_bench_program_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "data" / "talvoc");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    const char* romDir = std::getenv("TALVOC_ROM_DIR");
    const fs::path archive = fs::path(romDir && *romDir ? romDir : TALVOC_ROM_DIR).parent_path() / "talvoC.bin";
    std::error_code ec;
    fs::copy_file(archive, dir_ / "data" / "talvoc" / "talvoC.bin", ec);
    if (ec) return *why = "the data archive was not built: " + archive.string(), false;
    SetFileUi(&ui_);
    // The run's log, as the program's start makes it (in the data folder).
    log_.emplace(LogFilePath());
    forms_ = ui::CreateStartForms(settings_, ui_, *log_);
    QSignalSpy started(forms_.Main, &ui::TTalvoOutput::StartedUp);
    forms_.Main->show();
    if ((started.isEmpty() && !started.wait(20000)) || !started.first().first().toBool())
      return *why = "the program did not start", false;
    if (!WaitFor([&] { return forms_.Main->EditorReturns > 0; }, 20000))
      return *why = "the ROM did not reach its editor", false;
    // The screen shows in its window while the program runs, as it does for
    // a user.
    if (forms_.Display && !forms_.Display->isVisible()) forms_.Display->show();
    settings_.Opt_Predictive = false;
    // A report box would wait for a click: the ROM prints the reports ("0 OK",
    // the large .bas's "4 Out of memory").
    settings_.ErrorNotify.fill(false);
    return true;
  }

  ~Program() {
    ui::DestroyForms();
    SetFileUi(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path& Folder() const { return dir_; }
  ui::TTalvoOutput& Main() { return *forms_.Main; }
  Machine& M() { return forms_.Main->Emu().M(); }
  QuietUi& Ui() { return ui_; }
  int FramesShown() const { return forms_.Display ? forms_.Display->Presented() : 0; }

  // Run > Run; true once the program ran and the ROM's editor took over again.
  bool Run() {
    const int before = forms_.Main->EditorReturns;
    forms_.Main->MenuItemClick(34, nullptr);
    return WaitFor([&] { return forms_.Main->EditorReturns > before && !M().CPU.Running; }, 120000);
  }

  // File > Open of a program file; true once the ROM's editor took over again.
  bool Open(const fs::path& file) {
    const int before = forms_.Main->EditorReturns;
    forms_.Main->OpenFile(file.string());
    return WaitFor([&] { return forms_.Main->EditorReturns > before && !M().CPU.Running; }, 600000);
  }

  // The Log window, opened as its menu item opens it.
  ui::TLogWindow* ShowLog() {
    forms_.Main->Commands->Run(ide::Command::LogWindow, 0, nullptr);
    auto* log = ui::TApplication::Instance().FindAs<ui::TLogWindow>(QStringLiteral("LogWindow"));
    return log && WaitFor([&] { return log->isVisible(); }, 10000) ? log : nullptr;
  }

  // True once the Log window shows the log's last line.
  bool LogShowsTheLastLine(ui::TLogWindow& window) {
    const auto& lines = forms_.Main->Debugger().Log.Lines();
    if (lines.empty()) return false;
    return window.Memo()->document()->lastBlock().text() == QString::fromLatin1(lines.back());
  }

 private:
  fs::path dir_;
  Settings settings_;
  QuietUi ui_;
  std::optional<ProgramLog> log_;
  ui::StartForms forms_;
};

// The headless machine, which notes when REM fast takes effect (the ROM's
// REM trap resets the sound there).
class HeadlessTimed : public HeadlessSpectrum {
 public:
  std::optional<std::chrono::steady_clock::time_point> fastBegan;
  void ResetSound() override {
    if (M().FastMode && !fastBegan) fastBegan = std::chrono::steady_clock::now();
  }
};

std::string summary;
// The measures of its rows.
constexpr const char* kFastRow =
    "Fast mode in the window (REM fast, 200,000-pass FOR loop), from REM fast on, against the machine alone";
constexpr const char* kCompileSmallRow = "Tools > Compiler, 1,000 lines, until the Log window shows them";
constexpr const char* kCompileLargeRow = "Tools > Compiler, 5,900 lines, until the Log window shows them";
constexpr const char* kOpenBasRow = "File > Open of a 100,000-line .bas, its lines logged and shown";
constexpr const char* kImporterMemoryRow =
    "Importer: resident memory after Cancel of a 48 MP picture, against before its open (worst round)";
bool failed = false;

// A result that is wrong: said, and the bench fails.
void Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  failed = true;
}

void BM_WholeProgram(benchmark::State& state) {
  std::string why;
  auto zx = std::make_unique<HeadlessTimed>();
  if (!zx->Init(LoadRomImages(nullptr).value_or(RomImages{}), false, &why) || !zx->BootToEditor()) {
    state.SkipWithError(("no headless machine: " + why).c_str());
    failed = true;
    return;
  }
  for (const char* line : kLines) zx->RunDirectCommand(line);
  Program program;
  if (!program.Start(&why)) {
    state.SkipWithError(why.c_str());
    failed = true;
    return;
  }
  // The files the rounds open.
  const fs::path loop = program.Folder() / "loop.bas", small = program.Folder() / "p1000.bas",
                 full = program.Folder() / "p5900.bas", big = program.Folder() / "big.bas",
                 picture = program.Folder() / "48mp.jpg";
  std::string loopText;
  for (const char* line : kLines) loopText += std::string(line) + "\r\n";
  const std::string bigText = NumberedLines(100000, "PRINT a;b");
  if (!platform::WriteFileAtomic(loop, loopText) ||
      !platform::WriteFileAtomic(small, NumberedLines(1000, "PRINT a")) ||
      !platform::WriteFileAtomic(full, NumberedLines(5900, "PRINT a")) || !platform::WriteFileAtomic(big, bigText) ||
      !WriteJpeg(picture, 8000, 6000)) {
    state.SkipWithError("the bench's files could not be written");
    failed = true;
    return;
  }

  // Every fast-mode run, whole and from REM fast on; one ratio a round.
  std::vector<double> fast, headless, fastAfter, headlessAfter, paced, fastRatios;
  std::vector<double> compileSmall, compileFull, bigOpen, importOpen, memoryBefore, memoryAfter;
  const int shownBefore = program.FramesShown();
  // The end of the window's first frame in fast mode: the frames before it
  // ran at the Spectrum's pace (the rest of that frame, unpaced, is a few
  // tens of microseconds).
  std::optional<std::chrono::steady_clock::time_point> fastBegan;
  const Subscription fastWatch = program.Main().Emu().FrameEnded.Subscribe([&] {
    if (program.M().FastMode && !fastBegan) fastBegan = std::chrono::steady_clock::now();
  });
  const auto since = [](std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  for (auto _ : state) {
    for (int round = 0; round < kRounds && !failed; ++round) {
      // Fast mode, in the window and headless, three pairs a round: the
      // round's figure is the median of its three ratios, so that a host
      // that stalls in one run does not decide it. (T-states are no measure
      // here: in fast mode a HALT turns through a whole slice's worth of
      // them at once.)
      std::vector<double> roundRatios;
      for (int pair = 0; pair < kFastPairs; ++pair) {
        if (!program.Open(loop)) Fail("the loop program did not load");
        Machine& m = program.M();
        m.Memory[sysvar::ERR_NR] = 0;
        fastBegan.reset();
        auto t0 = std::chrono::steady_clock::now();
        if (!program.Run()) Fail("Run did not end");
        auto t1 = std::chrono::steady_clock::now();
        if (!fastBegan) Fail("REM fast did not take effect in the window");
        fast.push_back(since(t0, t1));
        paced.push_back(fastBegan ? since(t0, *fastBegan) : 0);
        fastAfter.push_back(fastBegan ? since(*fastBegan, t1) : 0);
        Machine& h = zx->M();
        h.Memory[sysvar::ERR_NR] = 0;
        zx->fastBegan.reset();
        t0 = std::chrono::steady_clock::now();
        if (!zx->RunDirectCommand("RUN", 10000000)) Fail("the headless RUN did not end");
        t1 = std::chrono::steady_clock::now();
        if (!zx->fastBegan) Fail("REM fast did not take effect headless");
        headless.push_back(since(t0, t1));
        headlessAfter.push_back(zx->fastBegan ? since(*zx->fastBegan, t1) : 0);
        if (headlessAfter.back() > 0) roundRatios.push_back(fastAfter.back() / headlessAfter.back());
        // Both ran the whole loop (RUN clears the variables first).
        if (!RanTheLoop(m) || !RanTheLoop(h))
          Fail(std::string("a run did not end with 0 OK and i = 200001 (program: ") +
               (RanTheLoop(m) ? "yes" : "no") + ", headless: " + (RanTheLoop(h) ? "yes" : "no") + ")");
      }
      if (roundRatios.size() == kFastPairs) fastRatios.push_back(Median(roundRatios));
      std::chrono::steady_clock::time_point t0;

      // The Log window is open while the compiler and the .bas log their
      // lines; it closes again, with the assembler, before the next round's
      // fast mode.
      ui::TLogWindow* logWindow = program.ShowLog();
      auto* assembler = ui::TApplication::Instance().FindAs<ui::TASMEditorWindow>(QStringLiteral("ASMEditorWindow"));
      if (!logWindow || !assembler) {
        Fail("the Log window or the assembler did not open");
        break;
      }

      // The compiler, from the command until the Log window shows its last line.
      for (const auto& [file, lines, times] :
           {std::tuple{&small, 1000, &compileSmall}, std::tuple{&full, 5900, &compileFull}}) {
        if (!program.Open(*file)) Fail("a program to compile did not load");
        t0 = std::chrono::steady_clock::now();
        program.Main().Commands->Run(ide::Command::Compiler, 0, nullptr);
        if (!WaitFor([&] { return program.LogShowsTheLastLine(*logWindow); }, 600000))
          Fail("the Log window did not show the compiler's lines");
        times->push_back(Seconds(t0));
        const std::string last = "Not compiled: " + std::to_string(lines) + ":1 PRINT";
        const auto& log = program.Main().Debugger().Log.Lines();
        if (log.empty() || !log.back().ends_with(last) || !assembler->Current())
          Fail("the compiler did not leave out and log every statement (last: " +
                          (log.empty() ? std::string() : log.back()) + ")");
      }

      // The large .bas, until the editor takes over and the Log window shows its last line.
      const uint64_t logged = program.Main().Debugger().Log.Dropped() + program.Main().Debugger().Log.Lines().size();
      t0 = std::chrono::steady_clock::now();
      if (!program.Open(big)) Fail("the large .bas did not end its LOAD");
      if (!WaitFor([&] { return program.LogShowsTheLastLine(*logWindow); }, 600000))
        Fail("the Log window did not show the .bas lines");
      bigOpen.push_back(Seconds(t0));
      const auto& log = program.Main().Debugger().Log;
      if (log.Dropped() + log.Lines().size() - logged < 90000)
        Fail("the large .bas did not log its lines (" + std::to_string(log.Dropped() + log.Lines().size() - logged) + ")");

      logWindow->close();
      assembler->close();

      // The importer: opened from the paint window on the 48-megapixel
      // picture and cancelled; the paint window closes after it.
      double after = 0, opened = 0;
      bool shown = false;
      program.Main().Commands->Run(ide::Command::ImageEditor, 0, nullptr);
      auto* paint = ui::TApplication::Instance().FindAs<ui::TScrPaintForm>(QStringLiteral("ScrPaintForm"));
      auto* importer = ui::TApplication::Instance().FindAs<ui::TBMPImportForm>(QStringLiteral("BMPImportForm"));
      if (!paint || !importer || !WaitFor([&] { return paint->isVisible(); }, 10000)) {
        Fail("the paint window did not open");
        break;
      }
      const double before = ResidentMiB();
      QTimer::singleShot(0, importer, [&] {
        shown = importer->isVisible();
        program.Ui().chosenFile = picture.string();
        auto* open = importer->findChild<QPushButton*>(QStringLiteral("Button1"));
        const auto t = std::chrono::steady_clock::now();
        QTest::mouseClick(open, Qt::LeftButton);
        opened = Seconds(t);
        program.Ui().chosenFile.clear();
        if (importer->Importer.SourceImage.Width() != 8000) Fail("the importer did not open the picture");
        QTest::mouseClick(importer->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
      });
      paint->MenuItemClick(5, nullptr);
      QCoreApplication::processEvents();
      after = ResidentMiB();
      if (!shown || importer->isVisible()) Fail("the import window did not show and close");
      paint->close();
      importOpen.push_back(opened);
      memoryBefore.push_back(before);
      memoryAfter.push_back(after);
    }
  }
  // The window showed the screen while the programs ran.
  const double frames = static_cast<double>(program.FramesShown() - shownBefore) / std::max<size_t>(fast.size(), 1);
  if (frames < 1) Fail("the display window showed no frame while the program ran");
  if (failed) {
    state.SkipWithError("a run did not give the right result");
    return;
  }
  const double o = Median(fast), p = Median(headless), oa = Median(fastAfter), pa = Median(headlessAfter);
  const double cs = Median(compileSmall), cf = Median(compileFull), bo = Median(bigOpen), io = Median(importOpen);
  const double mb = Median(memoryBefore), ma = Median(memoryAfter);
  // From REM fast on, each fast run against the headless run paired with
  // it; a round's figure is the median of its pairs, the interval from the
  // rounds (the window only adds work to the machine's: not below 1).
  const bench::Figure fastRatio = bench::MedianFigure(fastRatios);
  // The worst round: a window that keeps its picture shows in the round
  // that first opened it (the later ones start with it already held). Its
  // interval runs from the round that grew least to the worst.
  std::vector<double> grown;
  for (size_t i = 0; i < memoryBefore.size(); ++i) grown.push_back(memoryAfter[i] - memoryBefore[i]);
  const double g = *std::max_element(grown.begin(), grown.end());
  const bench::Figure growth{g, *std::min_element(grown.begin(), grown.end()), g};
  char line[1000];
  std::snprintf(line, sizeof line,
                "The whole program in its windows on Xvfb + openbox, medians of %d interleaved rounds:\n"
                "  fast mode, REM fast + 200,000-pass FOR loop, %zu runs of each: program %.0f ms, headless %.0f ms; "
                "the frames before REM fast at the Spectrum's pace in the window %.0f ms; from REM fast on: program "
                "%.0f ms, headless %.0f ms, program/headless %.3f (%.3f-%.3f, medians of each round's %d); each "
                "ended 0 OK with i = 200001; the display window showed %.0f frames a run\n"
                "  Tools > Compiler until the Log window shows the last line: 1,000 lines %.0f ms, 5,900 lines %.0f ms\n"
                "  File > Open of a 100,000-line .bas (%zu bytes), the Log window open: %.0f ms\n"
                "  importer, a 48-megapixel JPEG opened in the window %.0f ms; resident memory before the open "
                "%.1f MiB, after Cancel %.1f MiB (medians; the most it grew in a round %+.1f MiB)\n",
                kRounds, fast.size(), o * 1e3, p * 1e3, Median(paced) * 1e3, oa * 1e3, pa * 1e3, fastRatio.value,
                fastRatio.low, fastRatio.high, kFastPairs, frames, cs * 1e3, cf * 1e3,
                bigText.size(), bo * 1e3, io * 1e3, mb, ma, g);
  summary = line;
  char figure[64];
  std::snprintf(figure, sizeof figure, "%+.1f MiB", g);
  const auto mib = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", v);
    return std::string(text);
  };
  bench::Aim fastAim = bench::AtMost(kFastRatio, "at most " + bench::RatioOf(kFastRatio));
  fastAim.lowest = 1;
  summary += RowText({kFastRow, TimeText(oa), TimeText(pa) + " headless", bench::RatioOf(fastRatio.value), fastRatio,
                      fastAim});
  summary += RowText({kCompileSmallRow, TimeText(cs), "-", "-", bench::MedianFigure(compileSmall),
                      bench::Under(0.2, "under 200 ms"), TimeText});
  summary += RowText({kCompileLargeRow, TimeText(cf), "-", "-", bench::MedianFigure(compileFull),
                      bench::Under(1, "under 1 s"), TimeText});
  summary += RowText({kOpenBasRow, TimeText(bo), "-", "-", bench::MedianFigure(bigOpen), bench::Under(2, "under 2 s"),
                      TimeText});
  summary += RowText({kImporterMemoryRow, figure, "-", "-", growth, bench::AtMost(16, "within 16 MiB"), mib});
  state.counters["program_ms"] = o * 1e3;
  state.counters["compile_5900_ms"] = cf * 1e3;
  state.counters["bas_100000_ms"] = bo * 1e3;
}
BENCHMARK(BM_WholeProgram)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A real X server and window manager of the bench's own.
  talvoc::bench::VirtualX x;
  std::string why;
  if (!x.Start(&why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  setenv("DISPLAY", x.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("TALVOC_ROM_DIR", TALVOC_ROM_DIR, 0);
  int qargc = 1;
  char name[] = "bench_program";
  char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  ui::InstallFontSubstitutes();
  return talvoc::bench::RunWithSummary(argc, argv, summary, failed,
                                       {kFastRow, kCompileSmallRow, kCompileLargeRow, kOpenBasRow, kImporterMemoryRow});
}
