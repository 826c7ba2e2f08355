// The program's own fast mode against the headless machine: the same BASIC
// loop (FOR i=1 TO 200000: NEXT i) typed into the listing of the real
// program, its windows on Qt's offscreen platform, its pump on the window
// thread and its display thread, with Full Speed switched on in the display
// window, and run as a direct command on the headless machine in fast mode.
// The two alternate, run after run; printed: the median of each as emulated
// time over wall time, and the program's shortfall against the headless
// machine (target: within 10 %).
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

#include "core/headless.h"
#include "core/rom.h"
#include "core/ui/display_window.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/ui/qt_file_ui.h"
#include "ide/ui/forms.h"
#include "ide/ui/startup.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/talvo_output.h"

using namespace talvoc;

namespace {

constexpr const char* kLoop = "FOR i=1 TO 200000: NEXT i";
constexpr int kRounds = 3;

// Message boxes and dialogs answered without showing them.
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
    QTest::qWait(1);
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The loop's emulated length, from the headless machine's T-state count.
struct Timed {
  double emulatedSeconds = 0;
  double wallSeconds = 0;
  double Speed() const { return wallSeconds > 0 ? emulatedSeconds / wallSeconds : 0; }
};

Timed HeadlessRun(HeadlessSpectrum& zx, const TMachineSnapshot& editor, bool* ok) {
  Machine& m = zx.M();
  m.RestoreMachineState(editor, false);
  m.FastMode = 1;
  const uint64_t before = m.TStatesRun;
  const auto t0 = std::chrono::steady_clock::now();
  *ok = zx.RunDirectCommand(kLoop, 1000000);
  Timed r;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.emulatedSeconds = (m.TStatesRun - before) / 3.5e6;
  return r;
}

std::string summary;
bool failed = false;

void BM_ProgramFastModeAgainstHeadless(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvoc_bench_program";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data" / "talvoc");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const auto archive = std::filesystem::path(TALVOC_ROM_DIR).parent_path() / "talvoC.bin";
  std::error_code ec;
  std::filesystem::copy_file(archive, dir / "data" / "talvoc" / "talvoC.bin", ec);
  auto zx = HeadlessSpectrum::Create();
  if (ec || !Find48kRomFile() || !zx || !zx->BootToEditor()) {
    state.SkipWithError("ROM images or the built data archive not found");
    failed = true;
    return;
  }
  TMachineSnapshot editor;
  zx->M().SaveMachineState(editor);

  Settings settings;
  QuietUi fileUi;
  SetFileUi(&fileUi);
  ui::StartForms forms = ui::CreateStartForms(settings, fileUi);
  ui::TTalvoOutput& main = *forms.Main;
  QSignalSpy started(forms.Main, &ui::TTalvoOutput::StartedUp);
  main.show();
  const bool up = (!started.isEmpty() || started.wait(10000)) && started.first().first().toBool() &&
                  WaitFor([&] { return main.EditorReturns > 0; }, 10000);
  Machine& pm = main.Emu().M();
  settings.Opt_Predictive = false;

  std::vector<double> program, headless;
  for (auto _ : state) {
    if (!up) {
      state.SkipWithError("the program did not start");
      failed = true;
      break;
    }
    for (int round = 0; round < kRounds; ++round) {
      bool ok = false;
      const Timed h = HeadlessRun(*zx, editor, &ok);
      if (!ok) failed = true;
      headless.push_back(h.Speed());

      // The program: the command typed and entered, Full Speed switched on
      // as soon as it runs, timed until the ROM's editor has it back.
      QTest::keyClicks(main.Listing(), kLoop);
      const int before = main.EditorReturns;
      const uint64_t t0 = pm.TStatesRun;
      const auto w0 = std::chrono::steady_clock::now();
      QTest::keyClick(main.Listing(), Qt::Key_Return);
      if (!WaitFor([&] { return pm.CPU.Running != 0; }, 5000)) failed = true;
      if (!pm.FastMode) forms.Display->FullSpeed1Click();
      if (failed || !WaitFor([&] { return main.EditorReturns > before; }, 120000)) {
        failed = true;
        break;
      }
      Timed p;
      p.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      p.emulatedSeconds = (pm.TStatesRun - t0) / 3.5e6;
      program.push_back(p.Speed());
      // The same loop on both: the same emulated length within 1 %.
      if (std::abs(p.emulatedSeconds - h.emulatedSeconds) > 0.01 * h.emulatedSeconds) failed = true;
    }
  }
  const double p = Median(program), h = Median(headless);
  char line[256];
  std::snprintf(line, sizeof line,
                "fast mode, %s, median of %d interleaved runs:\n"
                "  the program (pump, window and display threads) %.0fx real time\n"
                "  the headless machine                           %.0fx real time\n"
                "  the program is %.1f %% slower (target: within 10 %%: %s)\n",
                kLoop, kRounds, p, h, h > 0 ? (1 - p / h) * 100 : 0, p >= 0.9 * h ? "met" : "NOT MET");
  summary = line;
  state.counters["program_x_real_time"] = p;
  state.counters["headless_x_real_time"] = h;
  if (failed) state.SkipWithError("a run did not end as it should");
  ui::DestroyForms();
  SetFileUi(nullptr);
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ProgramFastModeAgainstHeadless)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("TALVOC_ROM_DIR", TALVOC_ROM_DIR, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ui::InstallFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("%s", summary.c_str());
  return failed ? 1 : 0;
}
