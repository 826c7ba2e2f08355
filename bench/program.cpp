// The program's own fast mode against the headless machine, interleaved in
// one run: the same BASIC program (REM fast, then a 200,000-pass FOR loop)
// typed into the listing and RUN by the whole program (its windows on a
// virtual X server with a window manager that the bench starts and ends
// itself, the display window showing, its pump on the window thread, its
// display thread), and entered and RUN on a headless machine driven frame by
// frame. Each run ends when the ROM's editor takes over again; both are
// reported as wall time, with their ratio. Every run must end with "0 OK"
// and the loop variable at 200001, or the bench fails.
// Needs the ROM images (TALVOC_ROM_DIR) and the data archive the build makes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basic/spectrum_number.h"
#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "ide/rom_files.h"
#include "emulation/headless.h"
#include "core/ui/display_window.h"
#include "files/settings.h"
#include "files/ui/qt_file_ui.h"
#include "ide/ui/forms.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/startup.h"
#include "ide/ui/talvo_output.h"
#include "interleaved.h"
#include "virtual_x.h"

using namespace talvoc;
using talvoc::bench::Median;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLines[] = {"10 REM fast", "20 FOR i=1 TO 200000: NEXT i"};

// Message boxes and file dialogs answered without showing them.
class QuietUi : public ui::QtFileUi {
 public:
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  MessageResult Ask(std::string_view, std::string_view, MessageButtons, MessageIcon) override {
    return MessageResult::No;
  }
  FileDialogAnswer ShowFileDialog(const FileDialogRequest&) override { return {}; }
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
    forms_ = ui::CreateStartForms(settings_, ui_);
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
    // The report box of "0 OK" would wait for a click.
    settings_.ErrorNotify[0] = false;
    for (const char* line : kLines) EnterLine(line);
    return true;
  }

  ~Program() {
    ui::DestroyForms();
    SetFileUi(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Machine& M() { return forms_.Main->Emu().M(); }
  int FramesShown() const { return forms_.Display ? forms_.Display->Presented() : 0; }

  // Types a program line into the listing and presses Enter: the listing
  // editor stores it.
  void EnterLine(const char* text) {
    QTest::keyClicks(forms_.Main->Listing(), text);
    QTest::keyClick(forms_.Main->Listing(), Qt::Key_Return);
  }

  // Types a direct command and presses Enter; true once the ROM ran it and
  // its editor took over again.
  bool Command(const char* text) {
    const int before = forms_.Main->EditorReturns;
    EnterLine(text);
    QElapsedTimer t;
    t.start();
    qint64 last = -1000;
    const bool ok = WaitFor([&] {
      if (std::getenv("BENCH_TRACE") && t.elapsed() - last >= 1000 && (last = t.elapsed()) >= 0)
        std::fprintf(stderr, "%lld ms: editor returns %d, running %d, fast %d, T %llu, PC %04X\n", (long long)t.elapsed(),
                     forms_.Main->EditorReturns, M().CPU.Running, M().FastMode, (unsigned long long)M().TStatesRun, M().CPU.PC);
      return forms_.Main->EditorReturns > before && !M().CPU.Running;
    }, 120000);
    return ok;
  }

 private:
  fs::path dir_;
  Settings settings_;
  QuietUi ui_;
  ui::StartForms forms_;
};

struct Run {
  double seconds = 0;
  uint64_t tstates = 0;
};

std::string summary;
bool failed = false;

void BM_FastModeProgramAgainstHeadless(benchmark::State& state) {
  std::string why;
  auto zx = HeadlessSpectrum::Create(LoadRomImages(nullptr).value_or(RomImages{}), false, &why);
  if (!zx || !zx->BootToEditor()) {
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
  // Wall time of the same run, from the Enter of RUN to the editor taking
  // over again. (T-states are no measure here: in fast mode a HALT turns
  // through a whole slice's worth of them at once.)
  std::vector<double> ours, peer;
  const int shownBefore = program.FramesShown();
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      Machine& m = program.M();
      // Each run starts from a cleared report and no loop variable.
      m.Memory[sysvar::ERR_NR] = 0;
      auto t0 = std::chrono::steady_clock::now();
      if (!program.Command("RUN")) failed = true;
      ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

      Machine& h = zx->M();
      h.Memory[sysvar::ERR_NR] = 0;
      t0 = std::chrono::steady_clock::now();
      if (!zx->RunDirectCommand("RUN", 10000000)) failed = true;
      peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      // Both ran the whole loop (RUN clears the variables first).
      if (!RanTheLoop(m) || !RanTheLoop(h)) {
        std::fprintf(stderr, "a run did not end with 0 OK and i = 200001 (program: %s, headless: %s)\n",
                     RanTheLoop(m) ? "yes" : "no", RanTheLoop(h) ? "yes" : "no");
        failed = true;
      }
    }
  }
  // The window showed the screen while the program ran.
  const double shown = static_cast<double>(program.FramesShown() - shownBefore) / std::max<size_t>(ours.size(), 1);
  if (shown < 1) {
    std::fprintf(stderr, "the display window showed no frame while the program ran\n");
    failed = true;
  }
  const double o = Median(ours), p = Median(peer);
  char line[400];
  std::snprintf(line, sizeof line,
                "Fast mode, REM fast + 200,000-pass FOR loop, in the window on Xvfb + openbox, median of %zu "
                "interleaved runs: program %.0f ms, headless %.0f ms, program/headless %.3f (target: at most 1.05: "
                "%s); each ended 0 OK with i = 200001; the display window showed %.0f frames a run\n",
                ours.size(), o * 1e3, p * 1e3, p > 0 ? o / p : 0, o <= 1.05 * p ? "met" : "NOT MET", shown);
  summary = line;
  std::snprintf(line, sizeof line,
                "| Fast mode in the window (REM fast, 200,000-pass FOR loop) | %.0f ms | %.0f ms headless | %.3f | "
                "at most 1.05: %s |\n",
                o * 1e3, p * 1e3, p > 0 ? o / p : 0, o <= 1.05 * p ? "met" : "NOT MET");
  summary += line;
  state.counters["program_ms"] = o * 1e3;
  state.counters["headless_ms"] = p * 1e3;
  state.counters["ratio"] = p > 0 ? o / p : 0;
  if (failed) state.SkipWithError("a run did not end as the ROM's editor");
}
BENCHMARK(BM_FastModeProgramAgainstHeadless)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  return talvoc::bench::RunWithSummary(argc, argv, summary, failed);
}
