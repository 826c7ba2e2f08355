// The program's own fast mode against the headless machine, interleaved in
// one run: the same BASIC program (REM fast, then a 200,000-pass FOR loop)
// typed into the listing and RUN by the whole program (its windows on Qt's
// offscreen platform, its pump on the window thread, its display thread),
// and entered and RUN on a headless machine driven frame by frame. Each run
// ends when the ROM's editor takes over again ("0 OK"); both are reported as
// wall time, with their ratio.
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

#include "ide/rom_files.h"
#include "emulation/headless.h"
#include "files/settings.h"
#include "files/ui/qt_file_ui.h"
#include "ide/ui/forms.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/startup.h"
#include "ide/ui/talvo_output.h"

using namespace talvoc;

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      Machine& m = program.M();
      const uint64_t ourStart = m.TStatesRun;
      auto t0 = std::chrono::steady_clock::now();
      if (!program.Command("RUN")) failed = true;
      ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

      Machine& h = zx->M();
      const uint64_t peerStart = h.TStatesRun;
      t0 = std::chrono::steady_clock::now();
      if (!zx->RunDirectCommand("RUN", 10000000)) failed = true;
      peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      // Both ran the whole loop: 200,000 passes of NEXT are far more than
      // 10^8 T-states.
      if (m.TStatesRun - ourStart < 100000000ull || h.TStatesRun - peerStart < 100000000ull) failed = true;
    }
  }
  const double o = Median(ours), p = Median(peer);
  char line[320];
  std::snprintf(line, sizeof line,
                "Fast mode, REM fast + 200,000-pass FOR loop, median of %zu interleaved runs: program %.0f ms, "
                "headless %.0f ms, program/headless %.3f (target: at most 1.10: %s)\n",
                ours.size(), o * 1e3, p * 1e3, p > 0 ? o / p : 0, o <= 1.10 * p ? "met" : "NOT MET");
  summary = line;
  state.counters["program_ms"] = o * 1e3;
  state.counters["headless_ms"] = p * 1e3;
  state.counters["ratio"] = p > 0 ? o / p : 0;
  if (failed) state.SkipWithError("a run did not end as the ROM's editor");
}
BENCHMARK(BM_FastModeProgramAgainstHeadless)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("TALVOC_ROM_DIR", TALVOC_ROM_DIR, 0);
  int qargc = 1;
  char name[] = "bench_program";
  char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  ui::InstallFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("%s", summary.c_str());
  return failed ? 1 : 0;
}
