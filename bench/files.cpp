// Reading and writing each file format, per operation: a 40 KB program as a
// tape image, a whole 48K or 128K machine as a snapshot, a session-sized
// archive entry and the settings file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/machine.h"
#include "files/archive.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/snapshot.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"

using namespace talvoc;

namespace {

// Times the writers and readers of the file formats on inputs that are the same in every run.
// FullMachine and ProgramTape both start from ProgramBytes, so tapes and snapshots carry the same
// 40 KB program. Each benchmark prepares its input before the timed loop, and the read benchmarks
// take images made by the matching builder, so they depend on that writer working. DoNotOptimize
// keeps the compiler from dropping results that nothing else uses.
constexpr size_t kProgramBytes = 40 * 1024;

// Program-like bytes: short lines of tokens, numbers and text.
std::vector<uint8_t> ProgramBytes() {
  // The fixed seed gives the same bytes in every run, which keeps timings comparable.
  std::mt19937 rng(42);
  std::vector<uint8_t> p(kProgramBytes);
  // About one byte in four is 0. The others run from 0x20 to 0xFF, as the largest remainder, 0xDF,
  // gives 0x20 + 0xDF = 0xFF.
  for (auto& b : p) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : 0x20 + rng() % 0xE0);
  return p;
}

std::unique_ptr<Machine> FullMachine() {
  auto m = std::make_unique<Machine>();
  std::vector<uint8_t> prog = ProgramBytes();
  // The program fills 0x5CCB up to, but not including, 0x5CCB + 0xA000 = 0xFCCB, so a larger
  // kProgramBytes could soon run into the stack at 0xFF40.
  std::copy(prog.begin(), prog.end(), m->Memory.begin() + 0x5CCB);
  std::mt19937 rng(7);
  // Random bytes over the 6144 bytes of the display bitmap leave the compressing formats hardly
  // any runs there.
  for (size_t i = 0x4000; i < 0x5800; ++i) m->Memory[i] = static_cast<uint8_t>(rng());
  // One byte in three is random, which breaks up long runs in the banks.
  for (size_t i = 0; i < m->RamBanks.size(); i += 3) m->RamBanks[i] = static_cast<uint8_t>(rng());
  // The stack lies above the program: the 48K SNA format keeps PC on the stack, and the word below
  // 0xFF40 is clear of the program's end.
  m->CPU.SP = 0xFF40;
  m->CPU.PC = 0x1234;
  // The system variables PROG, VARS and E_LINE must agree with the copy above: 23755, 64615 and
  // 64715, which makes the last 100 bytes the variables area.
  m->PutWord(23635, 0x5CCB);
  m->PutWord(23627, 0x5CCB + kProgramBytes - 100);
  m->PutWord(23641, 0x5CCB + kProgramBytes);
  m->CPU.RamBank = 3;
  return m;
}

std::vector<TTapeEntry> ProgramTape() {
  std::vector<uint8_t> prog = ProgramBytes();
  // The length passed is 40960 - 100 = 40860, the same split between program and variables as in
  // FullMachine.
  return {*MakeProgramTapeEntry("bench", 10, prog, static_cast<uint16_t>(prog.size() - 100))};
}

void BM_TapWrite(benchmark::State& s) {
  auto tape = ProgramTape();
  for (auto _ : s) benchmark::DoNotOptimize(BuildTapImage(tape));
}
void BM_TapRead(benchmark::State& s) {
  auto bytes = BuildTapImage(ProgramTape());
  for (auto _ : s) benchmark::DoNotOptimize(ReadTapImage(bytes));
}
void BM_TzxWrite(benchmark::State& s) {
  auto tape = ProgramTape();
  for (auto _ : s) benchmark::DoNotOptimize(BuildTzxImage(tape));
}
void BM_TzxRead(benchmark::State& s) {
  auto bytes = BuildTzxImage(ProgramTape());
  for (auto _ : s) benchmark::DoNotOptimize(ReadTzxImage(bytes));
}

void BM_Sna48Write(benchmark::State& s) {
  auto m = FullMachine();
  for (auto _ : s) benchmark::DoNotOptimize(BuildSna48(*m));
}
void BM_Sna48Restore(benchmark::State& s) {
  auto m = FullMachine();
  auto bytes = BuildSna48(*m);
  // One target serves every iteration, so its allocation is not timed and later restores overwrite
  // an already restored machine.
  auto target = std::make_unique<Machine>();
  for (auto _ : s) benchmark::DoNotOptimize(RestoreSnaSnapshot(*target, bytes));
}
void BM_SnaProgramLoad(benchmark::State& s) {
  auto m = FullMachine();
  // The input is a 128K snapshot. The loop times both taking its 48K view and extracting the
  // program from that.
  auto bytes = BuildSna128(*m);
  for (auto _ : s) benchmark::DoNotOptimize(SnaToProgram(*Sna48View(bytes)));
}
void BM_Sna128Write(benchmark::State& s) {
  auto m = FullMachine();
  for (auto _ : s) benchmark::DoNotOptimize(BuildSna128(*m));
}

void BM_Z80Write(benchmark::State& s) {
  auto m = FullMachine();
  // The benchmark argument is cast straight to the enum, so the numbers registered below must
  // follow the order of Z80Version.
  auto version = static_cast<Z80Version>(s.range(0));
  bool big = s.range(1) != 0;
  for (auto _ : s) benchmark::DoNotOptimize(BuildZ80(*m, version, big));
}
void BM_Z80Read(benchmark::State& s) {
  auto m = FullMachine();
  auto bytes = BuildZ80(*m, static_cast<Z80Version>(s.range(0)), s.range(1) != 0);
  for (auto _ : s) benchmark::DoNotOptimize(ReadZ80File(bytes));
}

// Whole files through the atomic writer (which flushes to disk) and back.
void BM_Z80FileSaveAndOpen(benchmark::State& s) {
  auto m = FullMachine();
  auto file = std::filesystem::temp_directory_path() / "talvoc_bench.z80";
  FileUi ui;
  for (auto _ : s) {
    WriteZ80File(ui, *m, file.string(), Z80Version::V35, false);
    benchmark::DoNotOptimize(ReadZ80File(*platform::ReadWholeFile(file)));
  }
  // Deleted after the loop, so that the removal is not timed.
  std::filesystem::remove(file);
}

void BM_ArchiveCompressSession(benchmark::State& s) {
  auto m = FullMachine();
  std::vector<uint8_t> session;
  for (int k = 0; k < 3; ++k) session.insert(session.end(), m->Memory.begin(), m->Memory.end());
  for (auto _ : s) benchmark::DoNotOptimize(RleCompress(session));
}
void BM_ArchiveReadSession(benchmark::State& s) {
  auto m = FullMachine();
  std::vector<uint8_t> session;
  for (int k = 0; k < 3; ++k) session.insert(session.end(), m->Memory.begin(), m->Memory.end());
  ArchiveEntry entry{"Session", session};
  // The span covers the single entry in place. Its name must be the one looked up in the loop.
  auto archive = BuildArchive(std::span<const ArchiveEntry>(&entry, 1));
  for (auto _ : s) benchmark::DoNotOptimize(ReadArchiveEntry(archive, "Session"));
}

void BM_SettingsSave(benchmark::State& s) {
  Settings settings;
  for (auto _ : s) benchmark::DoNotOptimize(SettingsToText(settings, {}));
}
void BM_SettingsLoad(benchmark::State& s) {
  std::string text = SettingsToText(Settings{}, {});
  for (auto _ : s) {
    // Fresh settings for each pass make every parse start from the defaults; their construction is
    // part of the time.
    Settings settings;
    SettingsFromText(settings, text);
    benchmark::DoNotOptimize(settings);
  }
}

}  // namespace

BENCHMARK(BM_TapWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TzxWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TzxRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sna48Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sna48Restore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnaProgramLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sna128Write)->Unit(benchmark::kMicrosecond);
// Arguments: version (0 v1.45, 1 v2.01, 2 v3.5), 128K.
BENCHMARK(BM_Z80Write)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Z80Read)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMicrosecond);
// Time spent waiting for the disk shows in the wall time column, not in the CPU time.
BENCHMARK(BM_Z80FileSaveAndOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArchiveCompressSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArchiveReadSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
